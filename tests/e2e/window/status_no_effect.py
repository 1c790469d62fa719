"""A command the printer ignores: the buttons are disabled at the press and come back
when the wait for the command's effect is over, though the printer keeps sending the
same reply; a status that offers only Cancel can then be closed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Ignoring Printer"
CONTROLS = (IDC_PRNCONTROL_BTN_C, IDC_PRNCONTROL_BTN_B, IDC_PRNCONTROL_BTN_A)


def offered(win):
    return [c for c in CONTROLS if win.control(c)["visible"]]


with pwte2e.Test() as t:
    p = Printer(t, "E2ENOEFF", PRINTER)
    # This computer's job cannot be printed: Cancel only. Detail word B set: the printer's
    # answer to a command does not end the wait, so only its 20 s do.
    p.sim.set(status=4, activity=1, detailB=1)
    proc = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="The job cannot be printed", timeout=30)
    t.wait_until(lambda: len(offered(win)) == 1, timeout=20, what="one control button")
    cancel = offered(win)[0]
    assert win.control(cancel)["enabled"] and not win.control(IDOK)["visible"]
    win.close()
    p.wait_polls(1)
    assert win.visible(), "closed while the status offers only Cancel"

    before = len(p.sim.commands())
    win.click(cancel)
    pressed = time.time()
    t.wait_until(lambda: p.sim.commands()[before:], timeout=10, what="the command at the printer")
    assert not win.control(cancel)["enabled"]
    p.wait_polls(2)
    assert not win.control(cancel)["enabled"], "enabled again while the command's wait runs"

    # Nothing changes at the printer: the wait ends and the button is back.
    t.wait_until(lambda: win.control(cancel)["enabled"], timeout=40, what="Cancel enabled again")
    held = time.time() - pressed
    assert 18 <= held <= 30, held
    assert win.text(IDC_STATUS_MESSAGE) == "The job cannot be printed"
    t.screenshot("restored", win)
    win.close()
    win.wait("gone", timeout=15)
    proc.wait(timeout=30)
    assert p.window_results() == [IDOK], p.window_results()
