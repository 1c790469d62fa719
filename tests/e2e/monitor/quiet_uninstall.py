"""The uninstall of the model ends a background monitor that has shown nothing yet: a job's
monitor on a ready printer, hidden, which would otherwise hold the program and the
communication library after the driver is gone."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

MODEL = "E2EQUIETUN"

with pwte2e.Test() as t:
    printer = Printer(t, MODEL, "Quiet Printer", ini={"MODEL:TIMEOUT": 3600})
    printer.sim.set(status=1000, activity=1)  # a job prints on a ready printer: nothing to pop up
    monitor = printer.start(monitor=True)
    printer.wait_polls(3)
    assert monitor.running(), "the monitor ended before the uninstall"
    assert not t.probe.windows(title_contains="Quiet Printer", visible=True), "the monitor showed a window"

    folder = os.path.join(t.drive_c, "uninstall options")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "uninstall.txt"), "wb") as f:
        f.write(('/M "%s"\r\n/U\r\n' % MODEL).encode("ascii"))
    asked = time.time()
    result = t.run(printer.folder + "\\pwtmon.exe", "/F", "C:\\uninstall options\\uninstall.txt", timeout=120)
    assert result.returncode == 0, result
    try:
        code = monitor.wait(timeout=15)
    except Exception:
        raise pwte2e.Failure("the quiet monitor still ran %.0f s after the uninstall was asked"
                             % (time.time() - asked)) from None
    assert code == 0, code
