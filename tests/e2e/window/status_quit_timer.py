"""A background monitor with nothing to show and no job stays hidden and ends with code 1
when its quit timer runs out; a shown window ignores the timer until it is closed."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Quiet Printer"

with pwte2e.Test() as t:
    p = Printer(t, "E2EQUIT", PRINTER, ini={"MODEL:TIMEOUT": 1})
    p.sim.set(status=1000, activity=0)
    proc = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    assert not win.visible()
    proc.wait(timeout=60)
    assert p.window_results() == [1], p.window_results()
    assert "TIMEOUT!!! Enter to Quit sequence" in p.trace()

    # A warning pops up while nothing prints: the quit timer runs on, but a shown window
    # ignores it; once the user closes it, the next tick ends the hidden window with 1.
    p.sim.set(status=2004, activity=0)
    proc = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Paper is running low", timeout=20)
    ticks = p.count("CMonitor::ChkTimeout")
    t.wait_until(lambda: p.count("CMonitor::ChkTimeout") >= ticks + 4, timeout=30, what="quit timer ticks")
    assert win.visible() and proc.running()
    t.screenshot("shown_ignores_timer", win)
    win.click(IDOK)
    proc.wait(timeout=60)
    assert p.window_results() == [1, 1], p.window_results()
