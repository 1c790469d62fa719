"""A later start for the same printer hands its request to the running window: a start
by the user brings a hidden monitor window up in the detail layout, a later monitor start
resumes monitoring without showing anything; closing the window while the job prints
hides it, and the end of the job ends it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Shared Printer"

with pwte2e.Test() as t:
    p = Printer(t, "E2EHAND", PRINTER, ini={"MODEL:TIMEOUT": 600})
    p.sim.set(status=1007, activity=1)
    first = p.start(monitor=True)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    p.wait_polls(2)
    assert not win.visible()

    # A second monitor start: handed over as request 1, nothing shows.
    second = p.start(monitor=True)
    second.wait(timeout=60)
    t.wait_until(lambda: "Request dialog : 1" in p.trace(), what="request 1 received")
    assert "CMonitor::ResumeMon" in p.trace().split("Request dialog : 1", 1)[1]
    assert not win.visible()

    # The user opens the window: the running one comes up in the detail layout.
    third = p.start()
    third.wait(timeout=60)
    t.wait_until(lambda: "Request dialog : 3" in p.trace(), what="request 3 received")
    win.wait("visible", timeout=15)
    t.wait_until(lambda: win.control(IDC_TONER_LEVEL)["visible"], what="the consumables shown")
    t.screenshot("detail", win)
    assert first.running()

    # Closed while the job still prints: the window hides and monitoring goes on, until
    # the job is over.
    win.click(IDOK)
    win.wait("hidden", timeout=15)
    assert first.running()
    p.sim.set(status=1000, activity=0)
    win.wait("gone", timeout=30)
    first.wait(timeout=30)
    # One window ran; the later starts only handed their requests over.
    assert p.window_results() == [2], p.window_results()
