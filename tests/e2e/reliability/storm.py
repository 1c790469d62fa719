"""Start storms: ten copies started at once give exactly one window and every other copy
ends with exit code 0 within ten seconds: pwtmon /P, a mix of /MON and plain starts of
pwtmon, and pwtorder /CO."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

COPIES = 10
WITHIN = 10  # seconds from its start in which a later copy must have ended


def storm(t, starts, windows):
    """Starts every copy at once; returns the one that stays, after the others ended with
    0 within their time, and the one window `windows` then lists."""
    started = time.time()
    procs = [t.start(exe, *args, label="copy%d" % i) for i, (exe, args) in enumerate(starts)]

    def others_done():
        running = [p for p in procs if p.running()]
        return len(running) == 1 and running
    left = t.wait_until(others_done, timeout=WITHIN + 20, what="all copies but one ended", interval=0.2)[0]
    spent = time.time() - started
    codes = [p.poll() for p in procs if p is not left]
    assert codes == [0] * (COPIES - 1), codes
    assert spent <= WITHIN, "the later copies took %.1f s" % spent
    # A late copy could still be on its way to a window of its own.
    found = t.wait_until(windows, timeout=30, what="the window")
    assert len(found) == 1, found
    assert left.running()
    return left, found[0], spent


with pwte2e.Test() as t:
    w = Watched(t, "RL-STORM", "Storm Printer")
    mon = monitor_path(w.model)
    # Warming up for a job: a monitor-mode copy has something to watch and does not end.
    w.sim.set(status=1007, activity=1)

    def status_windows():
        return [x for x in t.probe.windows(exe="pwtmon.exe", cls="#32770") if w.printer in x["title"]]

    figures = []
    left, window, spent = storm(t, [(mon, ["/P", w.printer])] * COPIES, status_windows)
    assert window["visible"], window
    figures.append(("pwtmon /P", spent))
    t.probe.find(title=window["title"], timeout=1).close()
    assert left.wait(timeout=20) == 0

    mixed = [(mon, ["/P", w.printer] + (["/MON"] if i % 2 else [])) for i in range(COPIES)]
    left, window, spent = storm(t, mixed, status_windows)
    figures.append(("pwtmon /P and /MON", spent))
    # However the copies fell out, a plain start handed over shows the window.
    t.wait_until(lambda: status_windows()[0]["visible"], timeout=20, what="the status window shown")
    left.kill()

    # As the status window starts it: the options in a file, which each copy deletes.
    order = [("pwtorder.exe", option_file(t, '/P "%s"' % w.printer, '/M "%s"' % w.model, "/CO"))
             for _ in range(COPIES)]
    left, window, spent = storm(t, order,
                                lambda: t.probe.windows(exe="pwtorder.exe", visible=True))
    figures.append(("pwtorder /CO", spent))
    for name, seconds in figures:
        print("%d copies of %s: one window, the others ended in %.1f s" % (COPIES, name, seconds))
