"""A printer that answers slowly, each answer just inside the library's 2 s call limit: the
watcher's setup (device ID twice, channel list, two channels opened) then takes about 9 s
before its first status. A printer removed meanwhile stops its watcher within the call under
way, not after the rest of the setup. The slowness comes from a relay in front of the simulator that
holds every answer back."""
import re
import time

import pwte2e
from tray_icons import INTERVAL, MODEL, PWTTRAY, journal, wait_trace

PRINTER = "Tray Slow"
HOLD = 1.7  # seconds each answer is held back


def main():
    with pwte2e.Test(lang="en") as t:
        t.require("pwttray.exe", "pwtmon.exe")
        sim = t.start_simulator(MODEL)
        sim.set(status=1000, toner=80)
        relay = pwte2e.Relay(sim.tcp_port, hold=HOLD)
        try:
            t.install(MODEL, PRINTER, "BARS1:", endpoint="127.0.0.1:%d" % relay.port, local_timer=INTERVAL)
            key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000907"
            t.reg_set(key, "Name", PRINTER)
            t.reg_set(key, "TrayIconEnable", 1)
            t.start(PWTTRAY, "/P", PRINTER)
            started = int(wait_trace(t, r'trace (\d+): watch-start "%s"' % PRINTER, timeout=60).group(1))
            # The device ID has come: the channel list and two opens, each slow, follow
            # before the first status.
            t.wait_until(lambda: relay.delivered() >= 2, timeout=20, what="the device ID's two answers")
            time.sleep(HOLD / 2)
            print("stopped after %d answers" % relay.delivered())
            assert not re.search(r'status "%s" number=1000' % PRINTER, journal(t)), "the setup was not slow"
            mark = len(journal(t))
            r = t.run(PWTTRAY, "/P", PRINTER, "/M", MODEL, "/R", timeout=60)
            assert r.returncode == 0
            asked = int(wait_trace(t, r'trace (\d+): icon-remove "%s" reason=removed' % PRINTER, after=mark).group(1))
            ended = int(wait_trace(t, r'trace (\d+): watch-end "%s"' % PRINTER, timeout=20, after=mark).group(1))
            print("the slow printer's polling ended %d ms after it was asked to" % (ended - asked))
            # The longest stretch between two looks at the stop flag is the channel list,
            # asked in two calls of at most 2 s each.
            assert ended - asked <= 4000, "the slow printer's polling took %d ms to end (%d ms after its start)" % (
                ended - asked, asked - started)
        finally:
            relay.close()


if __name__ == "__main__":
    main()
