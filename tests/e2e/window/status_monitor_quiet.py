"""A job's monitor while the user presents (the notification state comes from a file
that stands in for the shell, which under Wine always accepts): a pop-up that is due waits,
hidden and silent, and shows with its sound once the user is back; one that no longer holds
by then never shows. A window the user opened is never held."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Quiet Printer"
QUNS_PRESENTATION_MODE, QUNS_ACCEPTS_NOTIFICATIONS = 4, 5
SOUND = "PlaySound : WavID.7001"

with pwte2e.Test() as t:
    state_file = os.path.join(t.drive_c, "quns.txt")

    def user(state):
        with open(state_file, "w") as f:
            f.write("%d\n" % state)

    env = {"PWT_NOTIFICATION_STATE_FILE": "C:\\quns.txt"}
    user(QUNS_PRESENTATION_MODE)
    p = Printer(t, "E2EQUIET", PRINTER, ini={"MODEL:SoundNotifyEnable": 1, "MODEL:TIMEOUT": 1})
    p.sim.set(status=1007, activity=1)
    proc = p.start(monitor=True, env=env)
    win = t.probe.find(title_contains=PRINTER, timeout=40)
    p.wait_polls(2)

    # Due while the user presents: neither the window nor its sound.
    p.sim.set(status=6123)
    p.wait_polls(4)
    assert not win.visible(), "the pop-up showed while the user presented"
    assert p.count(SOUND) == 0, "the sound played while the user presented"
    t.wait_until(lambda: "the notice waits" in (t.read_text("C:\\PWT3.LOG") or ""), timeout=10,
                 what="the monitor's trace of the held notice")

    # A condition that is over before the user is back is never shown.
    p.sim.set(status=1007)
    p.wait_polls(3)
    user(QUNS_ACCEPTS_NOTIFICATIONS)
    p.wait_polls(3)
    assert not win.visible() and p.count(SOUND) == 0, "a notice that no longer held was shown"

    # Held again, then shown with its sound, once, when the user is back.
    user(QUNS_PRESENTATION_MODE)
    p.wait_polls(2)
    p.sim.set(status=6200)
    p.wait_polls(3)
    assert not win.visible() and p.count(SOUND) == 0
    user(QUNS_ACCEPTS_NOTIFICATIONS)
    win.wait("visible", timeout=10)
    win.wait_text(IDC_STATUS_MESSAGE, contains="6200", timeout=10)
    t.wait_until(lambda: p.count(SOUND) == 1, timeout=10, what="the sound once the user was back")
    p.wait_polls(2)
    assert p.count(SOUND) == 1, "the held sound played more than once"
    t.screenshot("shown_after_quiet", win)
    assert proc.running()

    # A window the user opens is shown whatever the user's state.
    win.click(IDOK)
    win.wait("hidden", timeout=10)
    user(QUNS_PRESENTATION_MODE)
    shown = p.start(monitor=False, env=env)
    win.wait("visible", timeout=30)
    p.sim.set(status=1000, activity=0)
