"""Secrets and temporary files. The SNMP community of a network printer, sent with every
control command and echoed in the printer's answer, never reaches the trace log, neither
as text nor in a hex dump. Every path that hands options to another program in a
temporary file (pwtmon starting pwtorder, pwtmon starting the status icon program, and
pwtorder starting the "Q_SRUN" program) makes the file under a name of its own and the
file is gone once the started program has read it."""

import ctypes
import glob
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

COMMUNITY = "Qv7-harbour-key"
IDC_PRNCONTROL_BTN_B = 218
IDC_ORDER_BTN = 151
IDC_RUN = 391
IN_CREATE, IN_DELETE, IN_MOVED_FROM, IN_MOVED_TO = 0x100, 0x200, 0x40, 0x80


class FolderEvents:
    """Every file made or removed in a folder, in order, through inotify: even a file that
    lives for a millisecond is seen."""

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), IN_CREATE | IN_DELETE |
                                                      IN_MOVED_FROM | IN_MOVED_TO) < 0:
            raise pwte2e.Skip("inotify is not available")
        self.events = []

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.events
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0").decode("utf-8", "replace")
                self.events.append(("made" if mask & (IN_CREATE | IN_MOVED_TO) else "gone", name))
                at += 16 + length

    def option_files(self):
        """{name: removed?} of the files that look like made option files."""
        files = {}
        for kind, name in self.read():
            if name.lower().startswith("q_l"):
                files[name] = kind == "gone"
        return files


def dumped_bytes(trace):
    """The bytes of every hex dump in the trace log, one after another."""
    out = bytearray()
    for line in trace.splitlines():
        m = re.match(r"\s*[0-9A-F]{4}:((?: [0-9a-f]{2}| -)+)", line)
        if m:
            out += bytes(int(b, 16) for b in m.group(1).split() if b != "-")
    return bytes(out)


with pwte2e.Test() as t:
    w = Watched(t, "RL-SECRET", "Secret Printer", trace=True, network=True, reg={"SnmpCommunity": COMMUNITY})
    driver_key = "HKLM\\software\\KARVO\\PWT3\\Driver\\KARVO " + w.model
    assert t.reg_value(driver_key, "SnmpCommunity") == COMMUNITY
    # The simulated agent answers only to this community, as a real one would.
    w.sim.set(community=COMMUNITY)
    w.open()
    w.sim.set(status=3000)  # paper size does not match: control button A is offered
    t.wait_until(lambda: (w.win.control(IDC_PRNCONTROL_BTN_B) or {}).get("visible"), timeout=20,
                 what="control button A")
    before = len(w.sim.commands())
    w.win.click(IDC_PRNCONTROL_BTN_B)
    t.wait_until(lambda: w.sim.commands()[before:], timeout=20, what="the command at the printer")
    w.sim.set(status=1000)
    # The window's commands take the status channel; a command over SNMP, with the
    # community, goes the library's way from relyhost: request, answer, its recognition.
    before = len(w.sim.commands())
    snmp = relyhost(t, "snmp", w.printer, "KARVO " + w.model, label="snmp")
    assert snmp.wait(timeout=60) == 0, snmp.output()
    assert "answer=" in snmp.output(), snmp.output()  # an answer: the community was right
    assert any(" udp " in l or "snmp" in l.lower() for l in w.sim.commands()[before:]), w.sim.commands()[before:]
    trace = w.trace()
    dump = dumped_bytes(trace)
    assert "relyhost snmp" in trace and len(dump) > 0, "no traced answer to look into"
    assert COMMUNITY not in trace, "the community is in the trace log as text"
    assert COMMUNITY.encode() not in dump, "the community is in a hex dump of the trace log"
    print("trace log of %d bytes with %d dumped bytes: no community" % (len(trace), len(dump)))

    # Option files. The temporary folder of the prefix's user, as the programs see it.
    temp = [p for p in glob.glob(os.path.join(t.drive_c, "users", "*", "Temp")) +
            glob.glob(os.path.join(t.drive_c, "users", "*", "AppData", "Local", "Temp")) if "/Public/" not in p]
    assert len(temp) == 1, temp
    events = FolderEvents(temp[0])
    made = {}

    def handed_over(path, done):
        """Runs a path to its end; its option files must have been made and removed."""
        t.wait_until(done, timeout=60, what=path + " done")
        files = t.wait_until(lambda: (lambda f: f if f and all(f.values()) else None)(events.option_files()),
                             timeout=20, what=path + ": its option file made and removed")
        for name in files:
            assert name not in made, "%s reused the name %s of %s" % (path, name, made.get(name))
            made[name] = path
        events.events = []
        return files

    # The status window's order button starts pwtorder with /CO in a file.
    w.win.click(IDC_ORDER_BTN)
    dialog = handed_over("order button", lambda: t.probe.find(exe="pwtorder.exe", visible=True, timeout=1,
                                                              required=False))
    dialog = t.probe.find(exe="pwtorder.exe", visible=True, timeout=5)
    # The ordering dialog's button 391 starts the "Q_SRUN" program with a file of its own.
    srun_log = os.path.join(temp[0], "pwtsrun.log")
    for run in range(2):
        dialog.click(IDC_RUN)
        handed_over("Q_SRUN %d" % run, lambda: open(srun_log).read().count("end\n") == run + 1
                    if os.path.exists(srun_log) else False)
    assert open(srun_log).read().count("deleted: 1") == 2, open(srun_log).read()
    dialog.click(1)
    dialog.wait_gone()

    # Removal of the printer's status icon program: pwtmon /R hands it the options in a file.
    for run in range(2):
        r = t.run(monitor_path(w.model), *option_file(t, '/P "%s"' % w.printer, '/M "%s"' % w.model, "/R"),
                  timeout=60)
        assert r.returncode == 0, r
        handed_over("status icon program %d" % run, lambda: not t.probe.processes(exe="pwttray.exe"))
    # The driver's uninstall starts pwtorder with /U in a file.
    assert w.close() == 0
    r = t.run(monitor_path(w.model), *option_file(t, '/M "%s"' % w.model, "/U"), timeout=60)
    assert r.returncode == 0, r
    handed_over("uninstall", lambda: not t.probe.processes(exe="pwtorder.exe"))
    leftovers = [n for n in os.listdir(temp[0]) if n.lower().startswith("q_l")]
    assert not leftovers, leftovers
    print("%d option files, each with a name of its own, all removed: %s" % (len(made), sorted(set(made.values()))))
