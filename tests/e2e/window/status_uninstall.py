"""The uninstall of the model ends every copy of it: a background monitor that the user
closed while it keeps watching (it only hides on a close), and a status window whose close
box is grayed. A close by the user still only hides the monitor."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

MODEL = "E2EUNINST"

with pwte2e.Test() as t:
    watched = Printer(t, MODEL, "Watched Printer", ini={"MODEL:TIMEOUT": 3600})
    stuck = Printer(t, MODEL, "Stuck Printer")
    watched.sim.set(status=6123, activity=1)  # a service call while this job prints: pops up
    stuck.sim.set(status=4, activity=1)  # Cancel only: the close box is grayed

    monitor = watched.start(monitor=True)
    popup = t.probe.find(title_contains="Watched Printer", visible=True, timeout=40)
    popup.click(IDOK)
    popup.wait("hidden", timeout=10)
    watched.wait_polls(2)
    assert monitor.running(), "the monitor ended on the user's close"

    window = stuck.start()
    shown = t.probe.find(title_contains="Stuck Printer", visible=True, timeout=40)
    shown.wait_text(IDC_STATUS_MESSAGE, equals="The job cannot be printed", timeout=30)
    shown.close()
    stuck.wait_polls(1)
    assert shown.visible(), "closed while the close box is grayed"

    # As the driver's uninstall hands it on: a value option takes its value only from
    # quotes, which Wine drops from an argument without blanks, hence the option file.
    folder = os.path.join(t.drive_c, "uninstall options")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "uninstall.txt"), "wb") as f:
        f.write(('/M "%s"\r\n/U\r\n' % MODEL).encode("ascii"))
    result = t.run(watched.folder + "\\pwtmon.exe", "/F", "C:\\uninstall options\\uninstall.txt", timeout=120)
    assert result.returncode == 0, result
    assert monitor.wait(timeout=30) == 0
    assert window.wait(timeout=30) == 0
    assert t.probe.absent(title_contains="Watched Printer") and t.probe.absent(title_contains="Stuck Printer")
