"""Button B of a status that depends on the printing job (status flag 0x00800000) waits for
the next status: it is sent only when the printer still reports the same status for the
same job, and dropped when the status changed in between."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Feed Printer"


def wait_buttons(t, win):
    t.wait_until(lambda: win.control(IDC_PRNCONTROL_BTN_B)["visible"] and
                 win.control(IDC_PRNCONTROL_BTN_B)["enabled"], timeout=20, what="button B offered")


with pwte2e.Test() as t:
    p = Printer(t, "E2EPEND", PRINTER)
    # Waiting for paper in the manual feed tray while this computer's job prints.
    # Detail word B set: the printer's answer to a command does not end the stopper, so
    # only the 20 s rule does.
    p.sim.set(status=4011, activity=1, detail=2, detailB=1)
    proc = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Load paper in the manual feed tray", timeout=30)
    # Cancel takes the first control, B the second.
    wait_buttons(t, win)
    t.screenshot("offered", win)

    # Pressed while nothing changes: sent with the next status.
    before = len(p.sim.commands())
    win.click(IDC_PRNCONTROL_BTN_B)
    assert not win.control(IDC_PRNCONTROL_BTN_B)["enabled"]
    sent = t.wait_until(lambda: p.sim.commands()[before:], timeout=15, what="the command after the next status")
    sent_at = time.time()
    # The direct packet with command ID 0x77 (sent by job).
    assert len(sent) == 1 and sent[0].rstrip().endswith("71 77"), sent
    win.wait_text(IDC_STATUS_MESSAGE, equals="Printing", timeout=10)  # the dummy status

    # The stopper holds the dummy status against the statuses that follow until 20 s have
    # passed, and the next status then shows.
    p.wait_polls(3)
    assert win.text(IDC_STATUS_MESSAGE) == "Printing", win.text(IDC_STATUS_MESSAGE)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Load paper in the manual feed tray", timeout=40)
    held = time.time() - sent_at
    assert 19 <= held <= 30, held

    # This time the status changes before the next poll.
    wait_buttons(t, win)
    # A slow printer: each status takes 1.8 s, so the status set now reaches the window
    # only after the press.
    p.sim.set(delay=1800)
    p.sim.set(status=4012)  # the output tray is full now
    before = len(p.sim.commands())
    win.click(IDC_PRNCONTROL_BTN_B)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Output tray is full", timeout=30)
    p.sim.set(delay=0)
    p.wait_polls(2)
    assert p.sim.commands()[before:] == [], p.sim.commands()[before:]
    t.screenshot("dropped", win)
    win.click(IDOK)
    proc.wait(timeout=30)
    assert p.window_results() == [IDOK], p.window_results()
