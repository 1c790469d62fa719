"""The status window against the simulated printer: it shows the printer's status and
follows its changes; without an OK button it cannot be closed; a control button sends
its command, the window shows the dummy status at once and follows the printer's answer;
the about box opens from the system menu while the window goes on; closing the window
ends it with IDOK."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Window Printer"

with pwte2e.Test() as t:
    p = Printer(t, "E2EWIN", PRINTER, scenario="status_window.scn")
    sim = p.sim
    proc = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    assert win.title().endswith(" : " + PRINTER), win.title()
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    assert win.control(IDC_TONER_LEVEL)["visible"], win.control(IDC_TONER_LEVEL)
    t.screenshot("ready", win)

    # The printer reports that the paper does not match: Cancel and button A are offered.
    sim.set(status=3000)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Paper size does not match", timeout=20)
    t.wait_until(lambda: win.control(IDC_PRNCONTROL_BTN_B)["visible"], what="button A shown")
    cancel, button_a = win.control(IDC_PRNCONTROL_BTN_C), win.control(IDC_PRNCONTROL_BTN_B)
    assert cancel["visible"] and cancel["enabled"], cancel
    assert not win.control(IDOK)["visible"], win.control(IDOK)
    t.screenshot("buttons", win)
    # Without an OK button the window cannot be closed: its Close item is grayed.
    win.close()
    p.wait_polls(2)
    assert win.visible(), "closed while the status offers only control buttons"

    before = len(sim.commands())
    win.click(IDC_PRNCONTROL_BTN_B)
    # The dummy status shows at once, while the printer works on the command.
    win.wait_text(IDC_STATUS_MESSAGE, equals="Printing", timeout=5)
    t.screenshot("dummy", win)
    sent = t.wait_until(lambda: sim.commands()[before:], timeout=10, what="a command at the printer")
    # Button A of a status without the 0x00100000 flag sends code 3 with command ID 0x77.
    assert any(line.rstrip().endswith("77 C3 03") for line in sent), sent
    # The printer's answer (the scenario turns it ready) ends the stopper, and the window follows.
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=40)
    assert win.control(IDOK)["visible"]
    assert not win.control(IDC_PRNCONTROL_BTN_B)["visible"]
    t.screenshot("answered", win)

    # A protocol error: the window asks the printer to reset it (command code 1) and keeps
    # the error's text for the information box of the accelerator command IDC_SRVERR.
    before = len(sim.commands())
    sim.set(protoerr=0x12)
    protocol_key = "HKCU\\software\\KARVO\\PWT3\\PWTData"
    text = t.wait_until(lambda: t.reg_value(protocol_key, PRINTER), timeout=20, what="the protocol error stored")
    assert text.endswith(" 12h"), text
    t.wait_until(lambda: sim.commands()[before:], timeout=10, what="the reset command for the protocol error")
    win.command(IDC_SRVERR)
    box = t.probe.find(title="Protocol Error Information", visible=True, timeout=15)
    assert any(c["text"] == text for c in box.texts()), box.texts()
    box.close()
    box.wait("gone", timeout=10)
    sim.set(protoerr=0)

    # The about box runs its own loop, owned by the window, which keeps following the printer.
    win.sysmenu(IDM_ABOUTBOX)
    about = t.probe.find(title="About KARVO Printwatch 3", visible=True, timeout=15)
    assert about.info()["owner"] == win.handle, about.info()
    assert not win.info()["enabled"]
    p.sim.set(status=4235)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Top cover is open", timeout=20)
    t.screenshot("about", about)
    about.click(IDOK)
    about.wait("gone", timeout=10)
    t.wait_until(lambda: win.info()["enabled"], what="the window enabled again")
    p.sim.set(status=1000)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=20)

    win.click(IDOK)
    win.wait("gone", timeout=15)
    proc.wait(timeout=30)
    assert p.window_results() == [IDOK], p.window_results()
