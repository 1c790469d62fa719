"""The end of the session, sent while the status icon program waits for the shell: it is
taken after the change under way, never inside it (there it took the printer away under
the change, whose rest then ran on a printer already gone). The shell is held still with
SIGSTOP, so that the program waits for it inside Shell_NotifyIcon."""
import os
import re
import signal
import threading

import pwte2e
from tray_icons import INTERVAL, MODEL, PWTTRAY, journal, wait_trace

PRINTER = "Tray Session"
WM_ENDSESSION = 0x16


def main():
    with pwte2e.Test(lang="en") as t:
        t.require("pwttray.exe", "pwtmon.exe")
        sim = t.start_simulator(MODEL)
        sim.set(status=1000, toner=80)
        t.install(MODEL, PRINTER, "BARS1:", simulator=sim, local_timer=INTERVAL)
        key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000909"
        t.reg_set(key, "Name", PRINTER)
        t.reg_set(key, "TrayIconEnable", 1)
        tray = t.start(PWTTRAY, "/P", PRINTER)
        wait_trace(t, r'icon-shown "%s"' % PRINTER, timeout=60)
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=30)
        window = t.probe.find(cls="PWT3TrayIconWClass", timeout=10)
        shells = t.unix_pids("explorer.exe")
        assert shells, "no shell process"

        mark = len(journal(t))
        for pid in shells:
            os.kill(pid, signal.SIGSTOP)
        sent = None
        try:
            # The jam changes the icon: the program now waits for the stopped shell.
            sim.set(status=4011)
            wait_trace(t, r'tip "%s" "[^"]*"' % PRINTER, timeout=10, after=mark)
            sent = threading.Thread(target=lambda: t.probe.call("send", window.handle, "-", str(WM_ENDSESSION), "1",
                                                                "0", allow=(0, 1, 2, 3, 4, 5), timeout=60),
                                    daemon=True)
            sent.start()
            sent.join(3)
        finally:
            for pid in shells:
                os.kill(pid, signal.SIGCONT)
        if sent:
            sent.join(60)
        wait_trace(t, r'icon-remove "%s" reason=session-over' % PRINTER, timeout=20, after=mark)
        assert tray.wait(timeout=30) == 0, "the program did not end cleanly"
        after = journal(t)[mark:]
        removed = after.index('icon-remove "%s" reason=session-over' % PRINTER)
        # The change under way ran to its end before the printer went: the state of the
        # jam was handed to the balloon rules while the printer was still there.
        told = re.search(r'balloon "%s" ' % PRINTER, after)
        assert told and told.start() < removed, after
        assert "session-over queued" in after, after


if __name__ == "__main__":
    main()
