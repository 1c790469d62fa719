"""A monitor takes a change of the user's notification settings at the next poll, though
the printer keeps sending the same reply and without a restart: one written by another
program, and one the preferences dialog makes (it seeds a missing item from the model's
profile)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Settings Printer"
# Warning 2571 with condition bit 6 goes by item 7, with bit 14 by item 9.
TONER, NEARLY_EMPTY = "007", "009"


with pwte2e.Test() as t:
    p = Printer(t, "E2ESET", PRINTER, ini={"MODEL:ITEM" + TONER: 1, "MODEL:ITEM" + NEARLY_EMPTY: 1,
                                           "MODEL:TIMEOUT": 3600})
    # A first start makes the printer's settings key, seeded from the profile.
    p.sim.set(status=1000, activity=0)
    first = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.close()
    first.wait(timeout=30)
    notify = p.settings_key() + "\\Notify"
    assert t.reg_value(notify, TONER) == 1, t.reg_values(notify)
    t.reg_set(notify, TONER, 0)

    # Toner low while this job prints, its item off: the monitor stays hidden.
    p.sim.set(status=2571, bits=0x40, activity=1)
    monitor = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    p.wait_polls(3)
    assert not win.visible(), "popped up with the item off"

    # Another program turns the item on: the next identical reply pops the window up.
    t.reg_set(notify, TONER, 1)
    win.wait("visible", timeout=10)
    win.click(IDOK)
    win.wait("hidden", timeout=10)

    # The other item's value goes (the window reads it as off) and the condition changes
    # to the one it governs.
    t.reg_delete(notify, NEARLY_EMPTY)
    p.sim.set(bits=0x4000)
    p.wait_polls(3)
    assert not win.visible(), "popped up with the item missing"
    # The preferences dialog seeds the missing item from the profile (on): the next
    # reply, the same as before, pops the window up.
    prefs = t.start(p.folder + "\\pwtmon.exe", "/E", "/P", PRINTER, label="prefs")
    dialog = t.probe.find(title_contains="Preferences", exe="pwtmon.exe", visible=True, timeout=60)
    assert t.reg_value(notify, NEARLY_EMPTY) == 1, t.reg_values(notify)
    win.wait("visible", timeout=10)
    dialog.click(2)
    assert prefs.wait(timeout=30) == 0
    assert monitor.running()
