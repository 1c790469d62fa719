"""Forged input from other processes: request packets whose sizes do not add up,
WM_KXAPI_READ naming channels the window does not have, and instance tables full of names
that never end and window slots that are no windows. All of it is ignored: no crash, the
window keeps its layout and its work, and a genuine request still gets through."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from relcase import *  # noqa: E402,F401,F403

WM_KXAPI_READ = 0x0401
FOREIGN_CHANNELS = [0, -1, 1000, 0x7FFFFFFF, 0x12345678, -559038737]

with pwte2e.Test() as t:
    # Packets: the monitor's window is hidden, and only a genuine show request shows it.
    w = Watched(t, "RL-FORGE", "Forged Printer")
    w.sim.set(status=1007, activity=1)  # warming up for a job: nothing to pop up for
    w.proc = t.start(monitor_path(w.model), "/P", w.printer, "/MON")
    w.win = t.probe.find(title_contains=w.printer, exe="pwtmon.exe", timeout=60)
    t.wait_until(lambda: w.win.text(IDC_STATUS_MESSAGE), timeout=30, what="a status in the hidden window")
    sender = relyhost(t, "copydata", w.win.handle)
    assert sender.wait(timeout=60) == 0, sender.output()
    sent = [l for l in sender.output().splitlines() if l.startswith("case=")]
    assert len(sent) == 10 and all(l.endswith("answered=1") for l in sent), sent
    assert w.proc.running() and not w.win.visible(), "a packet that does not add up was taken"

    poster = relyhost(t, "post", w.win.handle, WM_KXAPI_READ, *FOREIGN_CHANNELS, label="poster")
    assert poster.wait(timeout=60) == 0, poster.output()
    assert poster.output().count("posted=") == len(FOREIGN_CHANNELS), poster.output()
    assert w.win.answers(timeout=1.0) and w.proc.running()

    sender = relyhost(t, "copydata", w.win.handle, "valid")
    assert sender.wait(timeout=60) == 0, sender.output()
    w.win.wait("visible", timeout=10)
    # Still watching: the window follows the printer.
    w.sim.set(status=4235)
    w.win.wait_text(IDC_STATUS_MESSAGE, equals="Top cover is open", timeout=2 * INTERVAL + SLACK)
    assert not crash_windows(t)
    print("%d bad packets and %d foreign channel messages ignored" % (len(sent), len(FOREIGN_CHANNELS)))
    w.proc.kill()

    # A table without an end mark or a free record, every name unterminated: no place.
    model, printer = "RL-FORGE2", "Forged Printer 2"
    sim2 = t.start_simulator(model)
    t.install(model, printer, "BARS2:", simulator=sim2, local_timer="1")
    forger = relyhost(t, "forge", model, -1, -1)
    wait_said(t, forger, "ready")
    late = t.run(monitor_path(model), "/P", printer, timeout=60)
    assert late.returncode == 0, late
    assert t.probe.absent(title_contains=printer)
    forger.kill()

    # The same garbage with one free record: the window registers there. The driver's
    # uninstall then walks the garbage to close the model's windows: ours closes, and a
    # slot holding the broadcast handle closes nobody else's.
    forger = relyhost(t, "forge", model, 5, 40, label="forger2")
    wait_said(t, forger, "ready")
    other = t.start("C:\\windows\\notepad.exe")
    pad = t.probe.find(exe="notepad.exe", visible=True, timeout=30)
    mine = Watched.__new__(Watched)
    mine.__dict__.update(w.__dict__, model=model, printer=printer, sim=sim2)
    mine.open()
    r = t.run(monitor_path(model), *option_file(t, '/M "%s"' % model, "/U"), timeout=90)
    assert r.returncode == 0, r
    mine.win.wait_gone(timeout=30)
    assert mine.proc.wait(timeout=30) == 0
    assert pad.exists() and other.running(), "the uninstall closed a window that is not the program's"
    assert not crash_windows(t)
    print("forged tables: no place gives a quiet end; the uninstall closed only the program's window")
