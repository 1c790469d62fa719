"""An icon the shell refused at first (a shell not ready yet) appears once the shell takes
it, although the printer stays as it is and the shell never announces itself: the program
asks again while any icon is pending. At 150 % the icons are made at that DPI's size."""
import re

import pwte2e
from tray_icons import INTERVAL, MODEL, PWTTRAY, journal, wait_trace

PRINTER = "Tray Pending"


def main():
    with pwte2e.Test(lang="en", dpi=144) as t:
        t.require("pwttray.exe", "pwtmon.exe", "refusingshell.exe")
        sim = t.start_simulator(MODEL)
        sim.set(status=1000, toner=80)
        t.install(MODEL, PRINTER, "BARS1:", simulator=sim, local_timer=INTERVAL)
        key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000911"
        t.reg_set(key, "Name", PRINTER)
        t.reg_set(key, "TrayIconEnable", 1)
        before = len(t.probe.windows(cls="Shell_TrayWnd"))
        refusing = t.start("refusingshell.exe")
        t.wait_until(lambda: len(t.probe.windows(cls="Shell_TrayWnd")) > before, timeout=30, what="the refusing shell")
        shell = t.probe.find(title="refusing shell", cls="Shell_TrayWnd", exe="refusingshell.exe", timeout=10)
        t.start(PWTTRAY, "/P", PRINTER)
        wait_trace(t, r'icon-pending "%s"' % PRINTER, timeout=60)
        # The printer's first status is refused too; after it nothing changes.
        wait_trace(t, r'status "%s" number=1000 state=ready' % PRINTER, timeout=30)
        mark = len(journal(t))
        assert not re.search(r'icon-shown "%s"' % PRINTER, journal(t)), journal(t)
        shell.close()
        refusing.wait(timeout=20)
        wait_trace(t, r'icon-shown "%s"' % PRINTER, timeout=10, after=mark)
        assert re.search(r"icon-size 24 ", journal(t)), journal(t)
        assert re.findall(r"image-made image=\d+ state=\S+ size=(\d+)", journal(t)) == ["24"] * 2, journal(t)
        assert not re.search(r'taskbar-created', journal(t)[mark:]), "the shell announced itself"


if __name__ == "__main__":
    main()
