"""A background monitor with nothing to show and no job stays hidden and ends with code 1
when its quit timer runs out; a shown window ignores the timer until it is closed; a job
held in the queue is never left unwatched at the third tick.

Wine's spooler cannot read any queue (EnumJobsA fails for an empty queue and for one
holding a job alike), so here every queue counts as unreadable and an idle monitor ends at
the twelfth tick ("TimeOutCount" 10 exceeded). On Windows an empty queue ends it at the
third tick and a queued job stops the quit timer."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Quiet Printer"
UNREADABLE_QUIT = "It can't get JobInfo and it continues 11 times on Quittimer"


with pwte2e.Test() as t:
    p = Printer(t, "E2EQUIT", PRINTER, ini={"MODEL:TIMEOUT": 1})
    p.sim.set(status=1000, activity=0)
    proc = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    assert not win.visible()
    proc.wait(timeout=60)
    assert p.window_results() == [1], p.window_results()
    assert p.count(UNREADABLE_QUIT) == 1, p.trace()[-3000:]
    assert "No error or continues" not in p.trace(), "an unread queue was taken for an empty one"

    # A warning pops up while nothing prints: the quit timer runs on, but a shown window
    # ignores it; once the user closes it, the count goes on and ends the hidden window
    # with 1.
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

    # A job held open in the queue while the printer is idle: the monitor keeps watching
    # past the third tick, which would leave the job alone.
    p.sim.set(status=1000, activity=0)
    host = t.start(os.path.join(t.build, "tests", "e2e", "window", "jobhost.exe"), PRINTER, "Held Report",
                   label="jobhost")
    t.wait_until(lambda: "ready" in host.output() or not host.running(), timeout=30, what="the job opened")
    assert "ready" in host.output(), host.output()
    before = p.count("CMonitor::ChkTimeout")
    proc = p.start(monitor=True)
    t.wait_until(lambda: p.count("CMonitor::ChkTimeout") >= before + 4, timeout=40, what="four quit timer ticks")
    assert proc.running(), "the monitor ended while a job waited"
    proc.wait(timeout=60)
    assert p.window_results() == [1, 1, 1], p.window_results()
    assert p.count(UNREADABLE_QUIT) == 3, p.count(UNREADABLE_QUIT)
    host.kill()
