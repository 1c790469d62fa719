# What the harness leaves behind: prefixes that share the template's program files but
# none of its data files, and nothing at all once a test has ended, failed or not.
import os
import pwte2e

MARK = "HKCU\\Software\\PwtHarnessSelftest"


def survivors(test, xvfb_pid):
    """Processes of the test still alive: its Xvfb, or anything running in its prefix."""
    alive = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if int(pid) == xvfb_pid or ("WINEPREFIX=" + test.prefix).encode() in env:
            alive.append(int(pid))
    return alive


with pwte2e.Test() as t:
    prefix, xvfb_pid = t.prefix, t._xvfb.pid
    assert survivors(t, xvfb_pid), "the survivor check sees nothing of a running test"
    assert os.stat(os.path.join(prefix, "drive_c/windows/system32/kernel32.dll")).st_nlink > 1
    for data in ("system.reg", "user.reg", "userdef.reg", "drive_c/windows/win.ini", "drive_c/windows/system.ini"):
        assert os.stat(os.path.join(prefix, data)).st_nlink == 1, data + " is shared with the template"

    t.reg_set(MARK, "Text", "w\u00e4hlen")
    t.reg_set(MARK, "Number", 0x70000000)
    t.reg_set(MARK, "Bytes", b"\x00\x01\xfe")
    assert t.reg_values(MARK) == {"Text": "w\u00e4hlen", "Number": 0x70000000, "Bytes": b"\x00\x01\xfe"}
    assert t.reg_value(MARK, "Missing") is None
    # The probe sees the registry as the 32-bit programs do.
    t.reg_set("HKLM\\Software\\PwtHarnessSelftest", "View", "32")
    assert t.reg_value("HKLM\\Software\\Wow6432Node\\PwtHarnessSelftest", "View", view64=True) == "32"

    t.stop_wine()
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        assert "PwtHarnessSelftest" in f.read(), "the registry was not saved into the test's prefix"
    with open(os.path.join(t.template, "user.reg"), encoding="utf-8", errors="replace") as f:
        assert "PwtHarnessSelftest" not in f.read(), "the test wrote into the template"

assert not os.path.exists(prefix), "the prefix was not removed"
assert not survivors(t, xvfb_pid), "left running: %s" % survivors(t, xvfb_pid)

# A failing test still ends everything and leaves a screenshot of the moment it failed.
failing = pwte2e.Test(name=t.name + "-failing")
try:
    with failing:
        xvfb_pid = failing._xvfb.pid
        failing.start("C:\\windows\\notepad.exe", label="notepad")
        failing.probe.find(cls="Notepad", visible=True, timeout=30)
        raise pwte2e.Failure("on purpose")
except pwte2e.Failure as e:
    assert str(e) == "on purpose"
else:
    raise AssertionError("the failure did not reach the test")
assert os.path.getsize(failing.artifact("failure.png")) > 0
assert not os.path.exists(failing.prefix)
assert not survivors(failing, xvfb_pid), "left running: %s" % survivors(failing, xvfb_pid)
print("cleanup checks passed")
