"""Conditions an ippeveprinter announces the way a printer's firmware does: its print
command writes STATE: and ATTR: lines while a job prints, and the printer grades every
reason by its own state (-warning while it prints, -report once idle). For each condition,
while printing and once idle, the status window (read through the UI probe), pwtdiag
status --json and the status icon's tooltip must say the same, and none of them "Ready"
or "Printing" for a condition the user has to mend."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403
from ippcase import status as status_of  # noqa: E402

MODEL = "EVE-7"
PRINTER = "IPP Conditions"
INSTALL = "C:\\KARVO\\%s" % MODEL
JOURNAL = INSTALL + "\\pwttray.log"
IDC_TRAY_CHECK = 206
IDC_TONER_LEVEL_TEXT = 340

# reason announced -> (status, message, severity, tray state)
CASES = [
    ("media-jam", 4002, "Paper jam in the paper tray", "error", "error"),
    ("cover-open", 4235, "Top cover is open", "error", "error"),
    ("toner-empty", 4241, "Toner is empty", "error", "error"),
    ("marker-waste-full", 4250, "Waste toner box is full", "error", "error"),
    ("marker-waste-almost-full", 2580, "Waste toner box nearly full", "warning", "warning"),
]


def announced(reason, suffix):
    """The keyword the printer sends for a reason and its suffix: ippeveprinter cuts its
    keywords at 31 bytes ("marker-waste-almost-full-warnin"), as a firmware's fixed
    field would."""
    return (reason + suffix)[:31]


def journal(t):
    return t.read_text(JOURNAL) or ""


def last_tip(t):
    tips = re.findall(r'tip "%s" "([^"]*)"' % re.escape(PRINTER), journal(t))
    return tips[-1] if tips else None


def last_state(t):
    states = re.findall(r'status "%s" number=(\d+) state=([a-z-]+)' % re.escape(PRINTER), journal(t))
    return (int(states[-1][0]), states[-1][1]) if states else None


def faces(t, win, status, message, severity, tray_state, printing):
    """The window, the tool and the icon agree on this status."""
    seen = []

    def now():
        rec = status_of(t, PRINTER)[1]
        seen[:] = [rec]
        return rec if rec["status"] == status else None
    try:
        rec = t.wait_until(now, timeout=60, what="status %d" % status, interval=0.5)
    except pwte2e.Failure:
        raise pwte2e.Failure("status %d never came; last %r, reasons %r" %
                             (status, seen, ipp.attribute("printer-state-reasons")))
    assert rec["message"] == message and rec["severity"] == severity, rec
    assert rec["printing"] == ("printing" if printing else "idle"), rec
    win.wait_text(IDC_STATUS_MESSAGE, equals=message, timeout=30)
    t.wait_until(lambda: last_state(t) == (status, tray_state), timeout=30, what="icon state %s" % tray_state)
    t.wait_until(lambda: last_tip(t) == "%s: %s" % (PRINTER, message), timeout=30, what="tooltip " + message)
    return rec


with pwte2e.Test() as t:
    control = t.scratch("ipp-firmware.txt")
    hold = t.scratch("ipp-firmware.hold")
    script = t.scratch("ipp-firmware.sh")
    with open(script, "w") as f:
        # What the firmware says goes to stderr, where ippeveprinter reads STATE: and
        # ATTR: lines; the job stays in processing while the hold file is there.
        f.write("#!/bin/sh\ncat '%s' >&2\nwhile [ -e '%s' ]; do sleep 0.2; done\n" % (control, hold))
    os.chmod(script, 0o755)
    ipp = install(t, MODEL, PRINTER, command=script)
    doc = t.scratch("ipp-conditions.pdf")
    with open(doc, "wb") as f:
        f.write(b"%PDF-1.0\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")

    # The status icon for this printer, switched on in the preferences as a user does.
    prefs = t.start(INSTALL + "\\pwtmon.exe", "/E", "/P", PRINTER)
    pwin = t.probe.find(title_contains=PRINTER, visible=True, timeout=30)
    pwin.click(IDC_TRAY_CHECK)
    pwin.click(IDOK)
    prefs.wait(timeout=30)
    t.wait_until(lambda: last_state(t) == (1000, "ready"), timeout=60, what="the icon ready")

    mon = t.start(INSTALL + "\\pwtmon.exe", "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)

    for reason, status, message, severity, tray_state in CASES:
        with open(control, "w") as f:
            f.write("STATE: +%s\n" % reason)
        open(hold, "w").close()
        job = ipp.submit(doc)
        t.wait_until(lambda: ipp.job_states().get(job) == "processing", timeout=30, what="the job processing")
        t.wait_until(lambda: announced(reason, "-warning") in (ipp.attribute("printer-state-reasons") or ""),
                     timeout=30, what="%s-warning announced" % reason)
        # While printing the printer says "<reason>-warning": the condition decides.
        rec = faces(t, win, status, message, severity, tray_state, printing=True)
        if status == 4241:
            # An empty toner opens the ordering program, as for any printer.
            order = t.probe.find(title="Order Consumables", visible=True, timeout=30)
            order.close()
            order.wait_gone(timeout=20)
        t.screenshot("ipp-%s-printing" % reason, win)
        os.remove(hold)
        t.wait_until(lambda: ipp.job_states().get(job) == "completed", timeout=30, what="the job done")
        # Once idle it says "<reason>-report": still the same condition, not "Ready".
        t.wait_until(lambda: announced(reason, "-report") in (ipp.attribute("printer-state-reasons") or ""),
                     timeout=30, what="%s-report once idle" % reason)
        faces(t, win, status, message, severity, tray_state, printing=False)
        if reason in ("cover-open", "marker-waste-full"):
            t.screenshot("ipp-%s-idle" % reason, win)
        # The firmware clears the condition with the next job.
        with open(control, "w") as f:
            f.write("STATE: -%s\n" % reason)
        job = ipp.submit(doc)
        t.wait_until(lambda: ipp.job_states().get(job) == "completed", timeout=30, what="the clearing job done")
        faces(t, win, 1000, "Ready", "ok", "ready", printing=False)

    # A level the printer cannot tell is no number in any face: the toner supply without a
    # level (ATTR: as the firmware sends it) is null with its state, and words in the window.
    with open(control, "w") as f:
        f.write("ATTR: printer-supply='type=toner;maxcapacity=-2;level=-2;colorantname=black;'\n")
    job = ipp.submit(doc)
    t.wait_until(lambda: ipp.job_states().get(job) == "completed", timeout=30, what="the supply job done")
    rec = wait_status(t, PRINTER, lambda r: r["toner"] is None, "toner without a number", timeout=60)
    assert rec["toner_state"] == "unknown", rec
    t.wait_until(lambda: win.control(IDC_TONER_LEVEL_TEXT)["visible"], timeout=30, what="the unknown level's words")
    assert not win.control(IDC_TONER_LEVEL)["visible"], win.control(IDC_TONER_LEVEL)
    t.screenshot("ipp-toner-unknown", win)

    win.close()
    assert mon.wait(timeout=30) == 0
