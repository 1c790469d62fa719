"""A full instance table: two real status windows and the copies relyhost registers fill
the model's table until it refuses one; a further copy of pwtmon for another printer of
the model then ends quietly, without a window, and gets its window once a place is free."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

RECORDS = 63  # 64 records, the last of which only ever holds the end mark

with pwte2e.Test() as t:
    a = Watched(t, "RL-FULL", "Full Printer A")
    names = ["Full Printer B", "Full Printer C"]
    for i, name in enumerate(names):
        t.install(a.model, name, "BARS%d:" % (i + 2), simulator=a.sim, local_timer="1")
    a.open()
    b = Watched.__new__(Watched)
    b.__dict__.update(a.__dict__, printer=names[0])
    b.open()

    filler = relyhost(t, "fill", a.model, 100)
    lines = wait_said(t, filler, "ready")
    registered = int(next(l for l in lines if l.startswith("registered=")).split("=")[1])
    assert any(l.startswith("refused=") for l in lines), lines
    assert registered + 2 == RECORDS, "%d copies fitted beside the two windows" % registered

    late = t.run(monitor_path(a.model), "/P", names[1], timeout=60)
    assert late.returncode == 0, late
    assert t.probe.absent(title_contains=names[1]), "a window opened beyond the full table"
    assert not crash_windows(t), crash_windows(t)
    assert a.proc.running() and b.proc.running() and a.win.answers() and b.win.answers()

    # A place comes free when a window ends; the same start now opens its window.
    assert a.close() == 0
    c = Watched.__new__(Watched)
    c.__dict__.update(a.__dict__, printer=names[1])
    c.open()
    print("%d copies in the table (%d registered by relyhost, 2 windows); the next ended quietly" % (
        RECORDS, registered))
    assert c.close() == 0 and b.close() == 0
