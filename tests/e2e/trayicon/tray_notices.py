"""The status icon's balloons, counted in its journal: a printer lost and back again and
again gives at most one (that it keeps losing its connection), an error that follows gives
one more, a recovery none, while the icon follows every change at once; while the user is
quiet (the notification state comes from a file that stands in for the shell, which under
Wine always accepts) a balloon waits, and shows when the user is back if it still holds.
Every balloon respects quiet time, and leaves the sound to the program exactly when it
played its own."""
import os
import re
import time

import pwte2e
from tray_icons import INTERVAL, MODEL, PWTMON, journal, settings_key, wait_trace

PRINTER = "Tray Flap"
GRACE = 10  # seconds; the setting the test gives the program
QUNS_PRESENTATION_MODE, QUNS_ACCEPTS_NOTIFICATIONS = 4, 5
NIIF_NOSOUND, NIIF_RESPECT_QUIET_TIME = 0x10, 0x80
BALLOON = r'balloon "%s" "([^"]*)" (\S+) flags=0x([0-9a-f]+) sound=(\S+)' % PRINTER


def balloons(t, after):
    return re.findall(BALLOON, journal(t)[after:])


def main():
    with pwte2e.Test(lang="en") as t:
        t.require("pwttray.exe", "pwtmon.exe")
        state_file = os.path.join(t.drive_c, "quns.txt")

        def user(state):
            with open(state_file, "w") as f:
                f.write("%d\n" % state)

        user(QUNS_ACCEPTS_NOTIFICATIONS)
        env = {"PWT_NOTIFICATION_STATE_FILE": "C:\\quns.txt"}
        sim = t.start_simulator(MODEL)
        sim.set(status=1000, toner=80)
        t.install(MODEL, PRINTER, "BARS1:", simulator=sim, local_timer=INTERVAL)
        t.reg_set("HKCU\\software\\KARVO\\PWT3\\PWTData", "TrayNoticeGraceSeconds", GRACE)
        # Switched on in the preferences, whose monitor starts the icon program: both with
        # the stand-in for the shell's notification state.
        prefs = t.start(PWTMON, "/E", "/P", PRINTER, env=env)
        win = t.probe.find(title_contains=PRINTER, visible=True, timeout=30)
        win.click(206)  # the status icon box
        win.click(1)
        prefs.wait(timeout=30)
        t.reg_set(settings_key(t, PRINTER), "SoundNotifyEnable", 1)
        wait_trace(t, r'notice-grace %d s' % GRACE, timeout=30)
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=30)
        start = len(journal(t))

        # The user presents: a service call is held, and dropped once the printer is fine again.
        user(QUNS_PRESENTATION_MODE)
        mark = len(journal(t))
        sim.set(status=6123)
        wait_trace(t, r'status "%s" number=\d+ state=error' % PRINTER, timeout=10, after=mark)
        wait_trace(t, r'balloon-held "%s"' % PRINTER, timeout=5, after=mark)
        sim.set(status=1000)
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=10, after=mark)
        user(QUNS_ACCEPTS_NOTIFICATIONS)
        time.sleep(5)
        assert not balloons(t, mark), balloons(t, mark)

        # Presenting again after the printer was fine for the grace time: the next call is
        # held, and shown when the user is back while it lasts.
        time.sleep(GRACE + 1)
        user(QUNS_PRESENTATION_MODE)
        mark = len(journal(t))
        sim.set(status=6123)
        wait_trace(t, r'balloon-held "%s"' % PRINTER, timeout=10, after=mark)
        time.sleep(3)
        assert not balloons(t, mark), balloons(t, mark)
        user(QUNS_ACCEPTS_NOTIFICATIONS)
        back = time.time()
        wait_trace(t, BALLOON, timeout=10, after=mark)
        assert time.time() - back <= 4, "the held balloon came %.1f s after the user was back" % (time.time() - back)
        assert len(balloons(t, mark)) == 1, balloons(t, mark)

        # Fine again for the grace time; then the printer drops off the network for five
        # seconds, five times in a minute.
        sim.set(status=1000)
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=10, after=mark)
        time.sleep(GRACE + 1)
        mark = len(journal(t))
        for drop in range(5):
            at = len(journal(t))
            sim.fault("drop")
            lost = time.time()
            wait_trace(t, r'status "%s" number=\d+ state=no-connection' % PRINTER, timeout=10, after=at)
            assert time.time() - lost <= 2 * INTERVAL + 2, "drop %d shown after %.1f s" % (drop, time.time() - lost)
            time.sleep(max(0, 5 - (time.time() - lost)))
            at = len(journal(t))
            sim.fault("none")
            found = time.time()
            wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=10, after=at)
            assert time.time() - found <= 2 * INTERVAL + 2, "return %d shown after %.1f s" % (drop, time.time() - found)
            time.sleep(5)
        told = balloons(t, mark)
        assert len(told) == 1, told
        assert "keeps losing its connection" in told[0][0], told

        # An error that follows is told; its recovery changes the icon only.
        sim.set(status=6123)
        wait_trace(t, r'status "%s" number=\d+ state=error' % PRINTER, timeout=10, after=mark)
        t.wait_until(lambda: len(balloons(t, mark)) == 2, timeout=5, what="the error's balloon")
        sim.set(status=1000)
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=10,
                   after=journal(t).rindex("state=error"))
        time.sleep(2 * INTERVAL)
        assert len(balloons(t, mark)) == 2, balloons(t, mark)

        # Every balloon respects quiet time; the shell's sound is off exactly when the
        # program played the printer's own.
        every = balloons(t, start)
        assert len(every) == 3, every
        for text, shown, flags, sound in every:
            flags = int(flags, 16)
            assert shown == "shown", every
            assert flags & NIIF_RESPECT_QUIET_TIME, every
            assert bool(flags & NIIF_NOSOUND) == (sound == "own"), every
            assert sound != "none", "the user asked for sounds: %r" % (every,)


if __name__ == "__main__":
    main()
