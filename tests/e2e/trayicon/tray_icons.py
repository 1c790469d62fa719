"""The status icon program in the virtual desktop's notification area: an icon per printer
switched on in the preferences, its mark and tooltip following the printer, a click that
opens the printer's status window, settings changes taken live, a printer that stops
answering turning only its own icon, and the removal and uninstall starts.

Wine 8 draws the icons inside its taskbar window and no other process can read a tooltip:
what the icon shows is seen in screenshot crops of the taskbar, the tooltip and the chosen
image in the program's journal."""
import os
import re
import subprocess
import time

import pwte2e

MODEL = "TRAY"
OTHER_MODEL = "TRAYB"
INSTALL = "C:\\KARVO\\%s" % MODEL
PWTMON = INSTALL + "\\pwtmon.exe"
PWTTRAY = INSTALL + "\\pwttray.exe"
JOURNAL = INSTALL + "\\pwttray.log"
INTERVAL = 2  # seconds between polls (LocalMonitoringTimer)
GRACE = 3  # seconds a loss or a recovery waits before it is news (TrayNoticeGraceSeconds)
IDC_TRAY_CHECK, IDOK = 206, 1
COLOURS = {"ready": (0x1E, 0x9E, 0x3A), "error": (0xD8, 0x1E, 0x1E), "no-connection": (0x6E, 0x6E, 0x6E)}


def journal(t):
    return t.read_text(JOURNAL) or ""


def wait_trace(t, pattern, timeout=20, after=0):
    """The first journal line after the first `after` characters that matches."""
    found = []

    def check():
        m = re.search(pattern, journal(t)[after:])
        if m:
            found.append(m)
        return bool(m)
    t.wait_until(check, timeout=timeout, interval=0.2, what="journal line %r" % pattern)
    return found[0]


def taskbar(t):
    """The taskbar's rectangle, or None while it has no size yet: the virtual desktop
    shows it only once an icon is added, and under load it is laid out a little later."""
    bars = t.probe.windows(cls="Shell_TrayWnd")
    if not bars:
        raise pwte2e.Failure("no taskbar in the virtual desktop")
    for bar in bars:
        left, top, right, bottom = bar["rect"]
        if right > left and bottom > top:
            return bar["rect"]
    return None


def mark_columns(t, name, state):
    """Screen x of the columns of the taskbar that hold pixels of the state's mark colour."""
    bar = taskbar(t)
    if bar is None:
        return [], 0
    left, top, right, bottom = bar
    path = t.screenshot(name)
    raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                          "+repage", "rgb:-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    width = right - left
    want = COLOURS[state]
    cols = set()
    for i in range(0, len(raw) - 2, 3):
        if abs(raw[i] - want[0]) < 12 and abs(raw[i + 1] - want[1]) < 12 and abs(raw[i + 2] - want[2]) < 12:
            cols.add(left + (i // 3) % width)
    return sorted(cols), (top + bottom) // 2


def icon_groups(cols):
    """Columns split into runs: one run per icon's mark."""
    groups = []
    for c in cols:
        if groups and c - groups[-1][-1] <= 2:
            groups[-1].append(c)
        else:
            groups.append([c])
    return groups


def preferences(t, printer, tick):
    """The user's preferences for the printer: the status icon box set to `tick`, then OK."""
    before = t.reg_value(settings_key(t, printer), "TrayIconEnable") if settings_key(t, printer) else None
    proc = t.start(PWTMON, "/E", "/P", printer)
    win = t.probe.find(title_contains=printer, visible=True, timeout=30)
    checked = before == 1
    if checked != tick:
        win.click(IDC_TRAY_CHECK)
    win.click(IDOK)
    proc.wait(timeout=30)


def option_file(t, *lines):
    """["/F", path] of an option file with these lines: a value takes its quotes from the
    file, where Wine's command line would drop them from a value without blanks."""
    folder = os.path.join(t.drive_c, "tray options")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "options.txt"), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1252"))
    return ["/F", "C:\\tray options\\options.txt"]


def library_folders(t):
    """The folders of every KXAPI.DLL the icon program has mapped, lower case."""
    folders = set()
    for pid in t.unix_pids("pwttray.exe"):
        try:
            with open("/proc/%d/maps" % pid) as f:
                for line in f:
                    path = line.split(None, 5)[-1].strip().lower()
                    if path.endswith("/kxapi.dll"):
                        folders.add(os.path.basename(os.path.dirname(path)))
        except OSError:
            pass
    return folders


def settings_key(t, printer):
    base = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"
    for k in t.reg_keys(base) or []:
        if t.reg_value(base + "\\" + k, "Name") == printer:
            return base + "\\" + k
    return None



def main():
    with pwte2e.Test(lang="en") as t:
        t.require("pwttray.exe", "pwtmon.exe")
        one_sim = t.start_simulator(MODEL, label="sim-one")
        two_sim = t.start_simulator(MODEL, label="sim-two")
        for sim in (one_sim, two_sim):
            sim.set(status=1000, toner=80)
        t.install(MODEL, "Tray One", "BARS1:", simulator=one_sim, local_timer=INTERVAL)
        t.install(MODEL, "Tray Two", "BARS2:", simulator=two_sim, local_timer=INTERVAL)
        t.reg_set("HKCU\\software\\KARVO\\PWT3\\PWTData", "TrayNoticeGraceSeconds", GRACE)

        # Switched on in the preferences: the monitor starts the icon program, which stays.
        preferences(t, "Tray One", True)
        wait_trace(t, r'icon-add "Tray One" id=\d+ model=TRAY image=700')
        wait_trace(t, r'status "Tray One" number=1000 state=ready image=700')
        wait_trace(t, r'tip "Tray One" "Tray One: Ready"')
        t.wait_until(lambda: icon_groups(mark_columns(t, "ready", "ready")[0]), timeout=20, what="a green mark")
        assert len(icon_groups(mark_columns(t, "ready", "ready")[0])) == 1

        # The printer jams: icon and tooltip follow within two polls.
        mark = len(journal(t))
        one_sim.set(status=4011)
        changed = time.time()
        wait_trace(t, r'status "Tray One" number=\d+ state=error', timeout=10, after=mark)
        took = time.time() - changed
        tip = wait_trace(t, r'tip "Tray One" "(Tray One: [^"]+)"', after=mark).group(1)
        assert took <= 2 * INTERVAL, "the icon followed after %.1f s" % took
        assert tip != "Tray One: Ready", tip
        wait_trace(t, r'balloon "Tray One" "[^"]+" shown', after=mark)
        cols, y = mark_columns(t, "error", "error")
        assert len(icon_groups(cols)) == 1, cols
        assert not mark_columns(t, "ready-gone", "ready")[0]
        # Each state's image is made once, not at every poll.
        time.sleep(3 * INTERVAL)
        made = re.findall(r"image-made image=700 state=(\S+)", journal(t))
        assert len(made) == len(set(made)), made

        # A click on the icon opens the printer's status window.
        group = icon_groups(cols)[0]
        t.probe.mouse(group[len(group) // 2], y, "left")
        status = t.probe.find(title_contains="Tray One", visible=True, exe="pwtmon.exe", timeout=30)
        t.screenshot("status-window")
        # While it shows, the next condition is told there, not in a balloon too (once the
        # printer was fine for the grace time, the next trouble is news).
        mark = len(journal(t))
        one_sim.set(status=1000)
        wait_trace(t, r'status "Tray One" number=1000 state=ready', timeout=10, after=mark)
        time.sleep(GRACE + 1)
        one_sim.set(status=4011)
        wait_trace(t, r'balloon-skipped "Tray One" reason=status-window', timeout=10, after=mark)
        status.close()
        status.wait_gone(timeout=20)

        # A second printer switched on adds a second icon; off removes it; on brings it back.
        preferences(t, "Tray Two", True)
        wait_trace(t, r'icon-add "Tray Two"')
        wait_trace(t, r'status "Tray Two" number=1000 state=ready')
        t.wait_until(lambda: len(icon_groups(mark_columns(t, "two", "ready")[0])) == 1, timeout=20,
                     what="the second printer's green mark")
        # Both are watched by the one copy of the program.
        copies = t.probe.processes(exe="pwttray.exe")
        assert len(copies) == 1, copies
        mark = len(journal(t))
        preferences(t, "Tray Two", False)
        wait_trace(t, r'icon-remove "Tray Two" reason=', after=mark)
        t.wait_until(lambda: not mark_columns(t, "two-off", "ready")[0], timeout=20, what="the green mark gone")
        mark = len(journal(t))
        preferences(t, "Tray Two", True)
        wait_trace(t, r'icon-add "Tray Two"', after=mark)
        wait_trace(t, r'status "Tray Two" number=1000 state=ready', after=mark)

        # Another icon picked: the registry change is seen without a restart.
        mark = len(journal(t))
        t.reg_set(settings_key(t, "Tray One"), "TrayIconSelected", 2)
        wait_trace(t, r'icon-choice "Tray One" image=702', after=mark)

        # One printer stops answering: only its icon turns to no connection. Its user switched
        # the communication error notice off, so no balloon tells of it.
        t.reg_set(settings_key(t, "Tray Two") + "\\Notify", "011", 0)
        mark = len(journal(t))
        two_sim.fault("hang")
        wait_trace(t, r'status "Tray Two" number=\d+ state=no-connection', timeout=30, after=mark)
        one_sim.set(status=1000)
        changed = time.time()
        wait_trace(t, r'status "Tray One" number=1000 state=ready', timeout=10, after=mark)
        assert time.time() - changed <= 2 * INTERVAL + 1, "a hanging printer held the other's icon"
        assert not re.search(r'status "Tray One" [^\n]*state=no-connection', journal(t)[mark:])
        assert not re.search(r'balloon "Tray Two"', journal(t)[mark:]), journal(t)[mark:]
        t.wait_until(lambda: icon_groups(mark_columns(t, "lost", "no-connection")[0]), timeout=20,
                     what="a grey mark")
        t.screenshot("lost-printer")

        # /R removes one icon; the copy that was started hands it over and ends. The hanging
        # printer's watcher ends within the library's call limit, and the other goes on.
        mark = len(journal(t))
        r = t.run(PWTTRAY, "/P", "Tray Two", "/M", MODEL, "/R", timeout=60)
        assert r.returncode == 0
        asked = int(wait_trace(t, r'trace (\d+): icon-remove "Tray Two" reason=removed', after=mark).group(1))
        ended = int(wait_trace(t, r'trace (\d+): watch-end "Tray Two"', timeout=10, after=mark).group(1))
        # The journal's ticks are milliseconds; a call waits at most 2 s.
        assert ended - asked <= 4000, "the hanging printer's polling took %d ms to end" % (ended - asked)
        assert t.probe.windows(cls="PWT3TrayIconWClass"), "the icon program ended with an icon left"
        mark = len(journal(t))
        one_sim.set(status=4011)
        wait_trace(t, r'status "Tray One" number=\d+ state=error', timeout=10, after=mark)

        # A printer of another model beside it. The library was loaded from the first
        # printer's driver; once that driver's uninstall took its icons, the library is
        # that of a driver still there, and the other model's icon goes on.
        other_sim = t.start_simulator(OTHER_MODEL, label="sim-other")
        other_sim.set(status=1000, toner=80)
        t.install(OTHER_MODEL, "Tray Three", "BARS3:", simulator=other_sim, local_timer=INTERVAL)
        mark = len(journal(t))
        other_key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000903"
        t.reg_set(other_key, "Name", "Tray Three")
        t.reg_set(other_key, "TrayIconEnable", 1)
        wait_trace(t, r'status "Tray Three" number=1000 state=ready', timeout=30, after=mark)
        assert library_folders(t) == {MODEL.lower()}, library_folders(t)

        # The monitor's uninstall branch: every icon of the model goes, the other stays.
        mark = len(journal(t))
        tray = t.probe.find(cls="PWT3TrayIconWClass", timeout=5)
        t.run(PWTMON, *option_file(t, '/M "%s"' % MODEL, "/U"), timeout=90)
        wait_trace(t, r'icon-remove "Tray One" reason=uninstall', after=mark)
        wait_trace(t, r'watch-start "Tray Three"', after=mark)
        assert library_folders(t) == {OTHER_MODEL.lower()}, library_folders(t)
        # Its icon went on showing what it showed while its polling started again.
        assert not re.search(r'status "Tray Three" number=10 ', journal(t)[mark:]), journal(t)[mark:]
        mark = len(journal(t))
        other_sim.set(status=4011)
        wait_trace(t, r'status "Tray Three" number=\d+ state=error', timeout=10, after=mark)

        # Its own uninstall: the last icon goes and the program ends.
        r = t.run(PWTTRAY, *option_file(t, '/M "%s"' % OTHER_MODEL, "/U"), "/R", timeout=60)
        assert r.returncode == 0
        wait_trace(t, r'icon-remove "Tray Three" reason=uninstall', after=mark)
        wait_trace(t, r"trace \d+: exit", after=mark)
        tray.wait_gone(timeout=20)
        t.wait_until(lambda: not t.probe.processes(exe="pwttray.exe"), timeout=20, what="the icon program ended")
        # Watching is reading: the printer no status window watched was never sent a command.
        assert not two_sim.commands(), two_sim.commands()


if __name__ == "__main__":
    main()
