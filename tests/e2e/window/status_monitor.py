"""The window of the background monitor: hidden while the statuses call for no pop-up; a
status that does pops it up once, centred where no position was stored, with its sound;
a move by the user is stored;
closing it keeps monitoring and the same condition stays quiet, a new one pops up; the
end of the print job ends the window."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Monitor Printer"

with pwte2e.Test() as t:
    p = Printer(t, "E2EMON", PRINTER, ini={"MODEL:SoundNotifyEnable": 1, "MODEL:TIMEOUT": 1})
    p.sim.set(status=1007, activity=1)  # warming up for this job: nothing to tell
    proc = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    p.wait_polls(3)
    assert not win.visible(), "a status without pop-up showed the window"
    key = p.settings_key()
    assert key, "the printer's settings key"
    # Never saved before: the window was placed centred and that place written back.
    stored = (t.reg_value(key, "PopupPOSX"), t.reg_value(key, "PopupPOSY"))
    assert None not in stored and stored != (0x70000000, 0x70000000), stored

    # A service call pops up (its item always does) and sounds.
    p.sim.set(status=6123)
    win.wait("visible", timeout=20)
    win.wait_text(IDC_STATUS_MESSAGE, contains="6123", timeout=10)
    t.screenshot("popup", win)
    left, top, right, bottom = win.rect()
    assert (left, top) == stored, ((left, top), stored)
    assert (t.reg_value(key, "PopupPOSX"), t.reg_value(key, "PopupPOSY")) == stored
    t.wait_until(lambda: p.count("PlaySound : WavID.7001") == 1, what="the sound traced once")

    # Moved by the user (the keyboard move of the system menu): the new place is stored.
    win.sysmenu("move")
    for _ in range(4):
        win.key("RIGHT")
    win.key("RETURN")
    moved = t.wait_until(lambda: t.reg_value(key, "PopupPOSX") != stored[0] and t.reg_value(key, "PopupPOSX"),
                         timeout=10, what="the moved position stored")
    assert moved == win.rect()[0] and moved > stored[0], (moved, win.rect(), stored)

    # Closed while the job goes on: hidden, monitoring on, the same condition stays quiet.
    win.click(IDOK)
    win.wait("hidden", timeout=10)
    p.wait_polls(4)
    assert not win.visible(), "the same condition popped up again"
    assert p.count("PlaySound : WavID.7001") == 1, p.count("PlaySound : WavID.7001")
    assert proc.running()

    # Another condition does pop up.
    p.sim.set(status=4235)
    win.wait("visible", timeout=20)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Top cover is open", timeout=10)
    t.screenshot("new_condition", win)

    # The cover closes and the job ends: nothing is left to watch, the window ends with 2.
    p.sim.set(status=1000, activity=0)
    win.wait("gone", timeout=30)
    proc.wait(timeout=30)
    assert p.window_results() == [2], p.window_results()
