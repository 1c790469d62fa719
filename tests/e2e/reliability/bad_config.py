"""Broken configuration, a table of cases: each start of pwtmon /P ends with the message
the case calls for, ends quietly, or opens its window as usual, but never crashes (no
crash dialog, exit code 0). Every case is undone before the next."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

MODEL = "RL-CONF"
PRINTER = "Config Printer"
CAPTION = "KARVO Printwatch 3"
NO_INFO = "No information is available for this printer."
PROFILE_KEY = "HKLM\\software\\KARVO\\PWT3\\Profile"
DRIVER_KEY = "HKLM\\software\\KARVO\\PWT3\\Driver\\KARVO " + MODEL
SETTINGS_LIST = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"
LONG = 2000  # far beyond every 260- and 320-byte buffer


def outcome(t, proc, printer):
    """What a start came to: ("message", texts), ("window", title) or ("quiet", None)."""
    def seen():
        for w in t.probe.windows(exe="pwtmon.exe", visible=True):
            if w["title"] == CAPTION:
                box = pwte2e.Window(t.probe, w["handle"])
                texts = " ".join(c["text"] for c in box.texts())
                box.close()
                return ("message", texts)
            if printer[:40] in w["title"]:
                pwte2e.Window(t.probe, w["handle"]).close()
                return ("window", w["title"])
        if not proc.running():
            return ("quiet", None)
        if t.probe.processes(exe="winedbg.exe"):  # a crashed program waits behind its dialog
            raise pwte2e.Failure("crashed: %s" % crash_windows(t))
        return None
    return t.wait_until(seen, timeout=60, what="the start's outcome", interval=0.3)


with pwte2e.Test() as t:
    w = Watched(t, MODEL, PRINTER)
    w.open()  # makes the settings key the cases below break
    assert w.close() == 0
    settings = next(SETTINGS_LIST + "\\" + k for k in t.reg_keys(SETTINGS_LIST)
                    if t.reg_value(SETTINGS_LIST + "\\" + k, "Name") == PRINTER)
    profile_win = t.reg_value(PROFILE_KEY, MODEL)
    profile = t.unix_path(profile_win)
    with open(profile, "rb") as f:
        good_profile = f.read()

    def write_profile(edit):
        with open(profile, "wb") as f:
            f.write(edit(good_profile.decode("cp1252")).encode("cp1252"))

    def without_language(text):
        out, skip = [], False
        for line in text.splitlines(True):
            if line.strip().startswith("["):
                skip = line.strip().lower() == "[language]"
            if not skip:
                out.append(line)
        return "".join(out)

    def resdll(value):
        return lambda text: "".join(("ResDll=%s\r\n" % value) if l.lower().startswith("resdll=") else l
                                    for l in text.splitlines(True))

    def saved(key, name):
        value = t.reg_value(key, name)
        return lambda: t.reg_set(key, name, value) if value is not None else t.reg_delete(key, name)

    def mutate(key, name, value):
        restore = saved(key, name)
        t.reg_set(key, name, value)
        return restore

    def restore_profile():
        with open(profile, "wb") as f:
            f.write(good_profile)

    def no_profile():
        os.remove(profile)
        return restore_profile

    def edited_profile(edit):
        def apply():
            write_profile(edit)
            return restore_profile
        return apply

    def several(*changes):
        def apply():
            undo = [c() for c in changes]
            return lambda: [u() for u in reversed(undo)]
        return apply

    def empty_notify():
        notify = settings + "\\Notify"
        values = t.reg_values(notify) or {}
        for name in values:
            t.reg_delete(notify, name)
        return lambda: [t.reg_set(notify, n, v) for n, v in values.items()]

    def no_driver_key():
        values = t.reg_values(DRIVER_KEY)
        t.reg_delete(DRIVER_KEY)
        return lambda: [t.reg_set(DRIVER_KEY, n, v) for n, v in values.items()]

    message = ("message", NO_INFO)
    window = ("window", None)
    quiet = ("quiet", None)
    long_printer = "Config Printer " + "x" * LONG
    cases = [  # name, change (returns its undo), printer named on the command line, outcome
        ("no profile file", no_profile, PRINTER, message),
        ("profile without [Language]", edited_profile(without_language), PRINTER, message),
        ("ResDll names a missing file", edited_profile(resdll("pwt3xxx.dll")), PRINTER, message),
        ("ResDll longer than its buffer", edited_profile(resdll("r" * LONG + ".dll")), PRINTER, message),
        ("profile path of the wrong type", lambda: mutate(PROFILE_KEY, MODEL, 12345), PRINTER, message),
        ("profile path longer than its buffer", lambda: mutate(PROFILE_KEY, MODEL, "C:\\" + "p" * LONG + ".ini"),
         PRINTER, message),
        ("ModelID of the wrong type", lambda: mutate(DRIVER_KEY, "ModelID", 7), PRINTER, quiet),
        ("ModelID longer than its buffer", lambda: mutate(DRIVER_KEY, "ModelID", "M" * LONG), PRINTER, quiet),
        ("polling interval of the wrong type", lambda: mutate(DRIVER_KEY, "LocalMonitoringTimer", 1), PRINTER,
         window),
        ("settings of the wrong type", several(lambda: mutate(settings, "Timer", "ten"),
                                               lambda: mutate(settings, "PopupPOSX", b"\x01\x02"),
                                               lambda: mutate(settings + "\\Notify", "011", "on")), PRINTER, window),
        ("settings values longer than their buffers", several(lambda: mutate(settings, "TrayIconSelected", "9" * LONG),
                                                              lambda: mutate(settings + "\\Notify", "PopupLimit_Date",
                                                                             "9" * LONG)), PRINTER, window),
        ("empty Notify key", empty_notify, PRINTER, window),
        ("printer name longer than its buffer", lambda: (lambda: None), long_printer, quiet),
        ("no driver key", no_driver_key, PRINTER, quiet),
    ]
    results = []
    for name, change, printer, expected in cases:
        undo = change()
        try:
            proc = t.start(monitor_path(MODEL), "/P", printer, label="case")
            kind, detail = outcome(t, proc, printer)
            code = proc.wait(timeout=30)
            results.append((name, kind, code))
            assert not crash_windows(t), (name, crash_windows(t))
            assert kind == expected[0], (name, kind, detail)
            assert expected[1] is None or expected[1] in detail, (name, detail)
            assert code == 0, (name, code)
        finally:
            undo()
    for name, kind, code in results:
        print("%-45s %-8s exit %d" % (name, kind, code))
    print("%d bad cases tried, none crashed" % len(results))
    # Everything undone: the printer works as before.
    w.open()
    assert w.close() == 0
