"""The printer goes away and comes back twenty times while its status window watches: the
window shows the loss within two intervals and the printer's real status within two
intervals of its return, and the program neither ends nor grows (handles and memory read
from outside)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

CYCLES = 20
WARM_UP = 3  # cycles before the baseline: heaps and caches settle

with pwte2e.Test() as t:
    w = Watched(t, "RL-LOST", "Lost Printer")
    w.open()
    pid = w.pid()
    port = w.sim.tcp_port
    sim = w.sim
    samples, lost_after, back_after = [], [], []
    for cycle in range(CYCLES):
        sim.process.kill()
        gone = time.time()
        lost = w.win.wait_text(IDC_STATUS_MESSAGE, differs=READY, timeout=2 * INTERVAL + SLACK)
        assert lost in (NO_CONNECTION, REFUSED), lost
        lost_after.append(time.time() - gone)
        sim = t.start_simulator(w.model, "--port", port)  # returns once it listens
        back = time.time()
        w.win.wait_text(IDC_STATUS_MESSAGE, equals=READY, timeout=2 * INTERVAL + SLACK)
        back_after.append(time.time() - back)
        assert w.proc.running(), "pwtmon ended in cycle %d" % cycle
        samples.append(t.probe.procinfo(pid))

    base = samples[WARM_UP - 1]
    last = samples[-1]
    print("cycles survived: %d" % CYCLES)
    print("loss shown after at most %.2f s, return after at most %.2f s" % (max(lost_after), max(back_after)))
    print("handles %s -> %s, private bytes %s -> %s, working set %s -> %s" % (
        base["handles"], last["handles"], base["private_bytes"], last["private_bytes"],
        base["working_set"], last["working_set"]))
    # One handle or one buffer lost per cycle would show as growth in step with the cycles.
    growth = [s["handles"] - base["handles"] for s in samples[WARM_UP:]]
    assert max(growth) <= 3, "handle count grows: %s" % [s["handles"] for s in samples]
    assert last["private_bytes"] - base["private_bytes"] <= 256 * 1024, [s["private_bytes"] for s in samples]
    # Wine keeps no GDI and USER object counts (the probe gives None there); on Windows
    # a brush or window lost per cycle shows in them.
    for kind in ("gdi_objects", "user_objects"):
        if base[kind] is not None:
            assert last[kind] - base[kind] <= 3, (kind, [s[kind] for s in samples])
    assert w.close() == 0
