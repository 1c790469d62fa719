"""A printer that takes requests and never answers: the status window answers within one
second at every try, shows the loss instead of the last status, comes back when the
printer does, and closing it ends the program within five seconds even while a request
hangs."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

TRIES = 20

with pwte2e.Test() as t:
    w = Watched(t, "RL-HANG", "Hanging Printer")
    w.open()
    w.sim.fault("hang")
    slowest, seen = 0.0, set()
    for _ in range(TRIES):
        started = time.time()
        assert w.win.answers(timeout=1.0), "no answer within 1 s while the printer hangs"
        slowest = max(slowest, time.time() - started)
        seen.add(w.status())
    # Somewhere among the tries the window must have stopped showing the old status.
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=NO_CONNECTION, timeout=30)
    print("%d tries answered, slowest probe round trip %.2f s, statuses seen %s" % (TRIES, slowest, sorted(seen)))

    w.sim.fault("none")
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=READY, timeout=2 * INTERVAL + 5)

    # Closing while a request hangs: the polling thread must not hold the end up.
    w.sim.fault("hang")
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=NO_CONNECTION, timeout=30)
    started = time.time()
    w.win.close()
    code = w.proc.wait(timeout=5)
    print("ended %.2f s after the close, exit code %d" % (time.time() - started, code))
    assert code == 0, code
