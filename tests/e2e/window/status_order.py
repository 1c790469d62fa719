"""Consumables running low start the ordering program by itself, once for each change of
the low bits, with /COP; the order button starts it with /CO. The ordering program is
replaced by pwtsrun, which records the option file it was given."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER, MODEL = "Order Printer", "E2EWORD"
IDC_ORDER_BTN = 151

with pwte2e.Test() as t:
    folder = "C:\\KARVO\\" + MODEL
    p = Printer(t, MODEL, PRINTER, reg={"DepExe": folder + "\\pwtsrun.exe"})
    run_log = t.artifact("pwtsrun.log")
    if os.path.exists(run_log):
        os.remove(run_log)

    def runs():
        """The finished records: pwtsrun may be writing the last one while it is read."""
        text = t.read_text(t.windows_path(run_log)) if os.path.exists(run_log) else None
        records = [r.splitlines() for r in text.split("run\n")[1:]] if text else []
        return [r for r in records if "end" in r]

    def flags(run):
        return [l[len("line: "):] for l in run if l.startswith("line: /CO")]

    p.sim.set(status=1000, activity=0, bits=0)
    proc = p.start(env={"PWTSRUN_LOG": t.windows_path(run_log)})
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    p.wait_polls(2)
    assert runs() == [], runs()

    p.sim.set(tonerlow=1)
    got = t.wait_until(lambda: runs(), timeout=20, what="the ordering program started")
    assert flags(got[0]) == ["/COP"], got
    assert 'line: /P "%s"' % PRINTER in got[0] and 'line: /M "%s"' % MODEL in got[0], got
    assert any(l.startswith("deleted: 1") for l in got[0]), got  # it found and removed its file
    p.wait_polls(3)
    assert len(runs()) == 1, runs()  # the same bits start nothing more

    p.sim.set(secondlow=1)  # the drum as well: new bits
    t.wait_until(lambda: len(runs()) == 2, timeout=20, what="a second start for new bits")
    assert flags(runs()[1]) == ["/COP"], runs()

    assert win.control(IDC_ORDER_BTN)["visible"]
    win.click(IDC_ORDER_BTN)
    t.wait_until(lambda: len(runs()) == 3, timeout=20, what="the start by the order button")
    assert flags(runs()[2]) == ["/CO"], runs()
    t.screenshot("low", win)

    win.click(IDOK)
    proc.wait(timeout=30)
    assert p.window_results() == [IDOK], p.window_results()
