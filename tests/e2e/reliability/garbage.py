"""A printer that talks garbage: replies that fail their checks or are cut short, then
replies of random bytes and random lengths. For a hundred polls the window shows the
communication failure, never a status made up from the garbage, and the program stays;
the real status is back once the printer talks sense again."""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

POLLS = 50  # of each kind of garbage
REPLY_BYTES = 256  # bytes of the reply the simulator lets a test set


def random_reply(rng):
    """A random reply that is never a valid one: its marker byte 16 is wrong."""
    values = {"byte%d" % i: rng.randrange(256) for i in range(REPLY_BYTES)}
    values["byte16"] = rng.choice([v for v in range(256) if v != 0xC2])
    values["length"] = rng.choice([0, 1, 17, 250, 251, 256, 1000, rng.randrange(4097)])
    return values


def watch(w, polls, step=None):
    """Until the window has handled `polls` more statuses: every text read shows the
    communication failure; step runs between reads. Returns the texts seen."""
    start = w.polls()
    seen = set()
    deadline = time.time() + polls * INTERVAL * 2 + 30
    while w.polls() < start + polls:
        assert time.time() < deadline, "only %d polls in time" % (w.polls() - start)
        assert w.proc.running(), "pwtmon ended"
        assert w.win.answers(timeout=5.0), "the window does not answer"
        if step:
            step()
        seen.add(w.status())
    return seen


with pwte2e.Test() as t:
    w = Watched(t, "RL-JUNK", "Garbage Printer", trace=True)
    w.open()
    rng = random.Random(11)

    w.sim.fault("malformed")
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=NO_CONNECTION, timeout=2 * INTERVAL + SLACK)
    pid = w.pid()
    first = t.probe.procinfo(pid)
    seen = watch(w, POLLS)
    assert seen == {NO_CONNECTION}, seen
    w.sim.fault("none")
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=READY, timeout=2 * INTERVAL + SLACK)

    w.sim.set(**random_reply(rng))
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=NO_CONNECTION, timeout=2 * INTERVAL + SLACK)
    replies = [0]

    def new_garbage():
        w.sim.set(**random_reply(rng))
        replies[0] += 1

    seen = watch(w, POLLS, new_garbage)
    assert seen == {NO_CONNECTION}, seen
    # A handle lost for each reply it refused would show after a hundred of them.
    last = t.probe.procinfo(pid)
    assert last["handles"] - first["handles"] <= 3, (first, last)
    print("%d polls of garbage, %d random replies, the window stayed on %r" % (2 * POLLS, replies[0], NO_CONNECTION))

    # Sense again: the overrides removed, the normal length back.
    w.sim.set(**{"byte%d" % i: -1 for i in range(REPLY_BYTES)}, length=256)
    w.win.wait_text(IDC_STATUS_MESSAGE, equals=READY, timeout=2 * INTERVAL + SLACK)
    assert w.close() == 0
