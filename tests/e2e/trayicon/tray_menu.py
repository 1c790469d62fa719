"""The status icon for a German user: tooltip and menu in the user's language, one icon
left when the shell announces itself again while it has the icon (TaskbarCreated), and
Exit from the menu."""
import re

import pwte2e
from tray_icons import (INSTALL, INTERVAL, MODEL, icon_groups, journal, mark_columns, preferences,
                        wait_trace)

with pwte2e.Test(lang="de") as t:
    t.require("pwttray.exe", "pwtmon.exe")
    sim = t.start_simulator(MODEL)
    sim.set(status=1000, toner=80)
    t.install(MODEL, "Tray Eins", "BARS1:", simulator=sim, local_timer=INTERVAL)
    preferences(t, "Tray Eins", True)
    wait_trace(t, r'tip "Tray Eins" "Tray Eins: Bereit"')
    t.wait_until(lambda: icon_groups(mark_columns(t, "ready", "ready")[0]), timeout=20, what="a green mark")

    # The shell announces itself while it still has the icon, as at a change of the DPI:
    # adding it again fails, it is modified in place, and one icon is left.
    message = int(wait_trace(t, r"taskbar-message (\d+)").group(1))
    tray = t.probe.find(cls="PWT3TrayIconWClass", timeout=5)
    mark = len(journal(t))
    tray.send(None, message)
    wait_trace(t, r'taskbar-created', after=mark)
    wait_trace(t, r'icon-kept "Tray Eins"', after=mark)
    assert not re.search(r'icon-(shown|pending) "Tray Eins"', journal(t)[mark:]), journal(t)[mark:]
    cols, y = mark_columns(t, "again", "ready")
    assert len(icon_groups(cols)) == 1, cols

    # The menu of a right click, in German; its Exit ends the program and its printer's polling.
    group = icon_groups(cols)[0]
    mark = len(journal(t))
    t.probe.mouse(group[len(group) // 2], y, "right")
    items = wait_trace(t, r'menu "Tray Eins" "([^"]*)"', after=mark).group(1).split("|")
    assert items[:2] == ["&Status anzeigen", "&Einstellungen..."], items
    assert items[-1] == "&Beenden", items
    menu = t.probe.find(cls="#32768", visible=True, timeout=10)
    t.screenshot("menu")
    menu.key("B")
    wait_trace(t, r"trace \d+: exit", after=mark)
    tray.wait_gone(timeout=20)
    t.wait_until(lambda: not t.probe.processes(exe="pwttray.exe"), timeout=20, what="no copy of pwttray left")
    assert not re.search(r"icon-add", journal(t)[mark:])
