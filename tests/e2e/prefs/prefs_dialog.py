# pwtmon /E against a freshly installed driver: the preferences dialog opens once per
# printer and user, with the notification group folded away; the status icon switch and
# picker reach the settings key, the Run value and the status icon program; sharing goes
# through the agent control library behind the progress window, or is read from the
# communication library's agent record when there is no agent library; the communication
# settings go to the communication library's environment.
import os

import pwte2e

MODEL = "LX-P1"
PRINTER = "Prefs Laser"
PORT = "PREFS1:"
DRIVER_KEY = r"HKLM\software\KARVO\PWT3\Driver\KARVO " + MODEL
RELAY_KEY = r"HKLM\software\KARVO\PWT3\Relay\KARVO " + MODEL
LIST = r"HKCU\software\KARVO\PWT3\PWTData\QRLTarget"
RUN = r"HKCU\software\Microsoft\Windows\CurrentVersion\Run"
KXINFO = r"HKLM\software\KARVO\KXAPIInfo"
TITLE = "Monitoring Preferences : " + PRINTER
TRAY_LOG = r"C:\pwttray.log"
RELAY_LOG = r"C:\relay.log"

WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON = 0x201, 0x202, 1
BM_GETCHECK = 0xF0


def checked(window, control_id):
    return window.send(control_id, BM_GETCHECK) == 1


def open_dialog(t, label):
    proc = t.start(MON, "/E", "/P", PRINTER, env={"PWTTRAY_LOG": TRAY_LOG}, label=label)
    dialog = t.probe.find(title=TITLE, exe="pwtmon.exe", visible=True, timeout=60)
    return proc, dialog


def exists_for_32bit(t, windows_path):
    """Whether a 32-bit program sees the file: its system folder is syswow64 on a 64-bit prefix."""
    paths = [windows_path]
    if "\\system32\\" in windows_path.lower():
        i = windows_path.lower().index("\\system32\\")
        paths.append(windows_path[:i] + "\\syswow64\\" + windows_path[i + len("\\system32\\"):])
    return any(os.path.exists(t.unix_path(p)) for p in paths)


def relay_calls(t):
    return [line.split(" ", 1)[1] for line in (t.read_text(RELAY_LOG) or "").splitlines()]


def hold_agent(t, held):
    """Holds every agent call (and so the progress window) until released; the agent
    library reads its delay again while it waits."""
    t.reg_set(DRIVER_KEY, "RelayDelay", 60000 if held else 0)


def progress_window(t, dialog):
    """The progress window the dialog shows while the agent works; the agent must be held,
    or the window may close between being listed and being looked at."""
    def find():
        for w in t.probe.windows(exe="pwtmon.exe"):
            if w["visible"] and w["handle"] != dialog.handle:
                win = pwte2e.Window(t.probe, w["handle"])
                if win.control(133) is not None:
                    return win
        return None
    return t.wait_until(find, timeout=20, what="the progress window")


with pwte2e.Test() as t:
    t.require("pwtmon.exe", "pwt3enu.dll", "pwtrelay.dll", "pwttray.exe", "KXAPI.DLL")
    # The agent answers at once unless held (hold_agent), so that the progress window stays
    # for as long as the test looks at it.
    t.install(MODEL, PRINTER, PORT, endpoint="127.0.0.1:9", reg={"RelayLog": RELAY_LOG})
    MON = "C:\\KARVO\\%s\\pwtmon.exe" % MODEL

    # --- the dialog, once per printer and user ------------------------------------------
    first, dialog = open_dialog(t, "pwtmon-first")
    assert dialog.title() == TITLE, dialog.title()
    controls = {c["id"]: c for c in dialog.texts()}
    for hidden in (220, 200, 201, 202, 203):
        assert not controls[hidden]["visible"], (hidden, controls[hidden])
    for shown in (206, 205, 207, 208, 272, 1, 2, 9):
        assert controls[shown]["visible"], (shown, controls[shown])
    # The status icon group moved into the folded group's place and the dialog shrank
    # with it: every button still lies inside the dialog.
    left, top, right, bottom = dialog.rect()
    assert 0 <= controls[221]["rect"][1] - controls[220]["rect"][1] < 10, (controls[221], controls[220])
    for button in (1, 2, 9):
        assert controls[button]["rect"][3] <= bottom, (button, controls[button]["rect"], bottom)
    assert bottom - top < 440, (top, bottom)
    assert dialog.info()["foreground"], dialog.info()
    t.screenshot("opened", window=dialog)

    # A second request for the same printer and user brings the first dialog back in front
    # of whatever the user turned to, and ends.
    other = t.start(r"C:\windows\notepad.exe", label="notepad")
    editor = t.probe.find(cls="Notepad", visible=True, timeout=30)
    t.wait_until(lambda: editor.info()["foreground"], what="notepad in front")
    assert not dialog.info()["foreground"]
    second = t.start(MON, "/E", "/P", PRINTER, label="pwtmon-second")
    assert second.wait(timeout=60) == 0
    titles = [w for w in t.probe.windows(exe="pwtmon.exe") if w["visible"] and w["title"] == TITLE]
    assert len(titles) == 1, titles
    t.wait_until(lambda: dialog.info()["foreground"], what="the first dialog in front")
    assert first.running()
    other.kill()

    # --- status icon on, icon 2 -----------------------------------------------------------
    assert not checked(dialog, 206)
    dialog.click(206)
    dialog.wait("enabled", control_id=205)
    x, y, w, h = dialog.client(205)
    gap = (w - 3 * 32) // 4
    cx, cy = gap + 2 * (32 + gap) + 16, (h - 32) // 2 + 16
    dialog.post(205, WM_LBUTTONDOWN, MK_LBUTTON, (cy << 16) | cx)
    dialog.post(205, WM_LBUTTONUP, 0, (cy << 16) | cx)
    assert dialog.answers()
    t.screenshot("tray-icon-2", window=dialog)
    # The click gave the picker the focus; once it moves on, the chosen icon keeps only
    # its outer frame.
    dialog.key("TAB")
    assert dialog.answers() and dialog.answers()
    t.screenshot("tray-icon-2-unfocused", window=dialog)

    # OK: sharing is off, so the agent is told to go (command 3) behind the progress window.
    hold_agent(t, True)
    dialog.click(1)
    progress = progress_window(t, dialog)
    assert not dialog.info()["enabled"]
    t.screenshot("progress", window=progress)
    hold_agent(t, False)
    progress.wait_gone(timeout=20)
    assert first.wait(timeout=60) == 0
    assert relay_calls(t)[-1] == "UninstallRelay -> 0", relay_calls(t)

    keys = t.reg_keys(LIST)
    assert keys == ["P0000000000000000"], keys
    settings = LIST + "\\" + keys[0]
    values = t.reg_values(settings)
    assert values["TrayIconEnable"] == 1 and values["TrayIconSelected"] == 2, values
    run = t.reg_value(RUN, PRINTER)
    assert run is not None and run.startswith('"C:\\KARVO\\%s\\pwttray.exe" /A "' % MODEL), run
    option_file = run.split('/A "', 1)[1].rstrip('"')
    assert "\\system32\\" in option_file.lower() and os.path.basename(option_file.replace("\\", "/")).upper().startswith("Q_L"), option_file
    assert exists_for_32bit(t, option_file), option_file
    journal = t.wait_until(lambda: t.read_text(TRAY_LOG), what="the status icon program's journal")
    assert "P=" + PRINTER in journal and "R=0" in journal, journal

    # --- status icon off: the log-on entry and its file go ---------------------------------
    proc, dialog = open_dialog(t, "pwtmon-off")
    assert checked(dialog, 206)
    dialog.click(206)
    dialog.wait("disabled", control_id=205)
    dialog.click(1)
    assert proc.wait(timeout=60) == 0
    assert t.reg_value(settings, "TrayIconEnable") == 0
    assert t.reg_value(RUN, PRINTER) is None
    assert not exists_for_32bit(t, option_file), option_file
    assert "R=1" in t.read_text(TRAY_LOG).split("start")[-1], t.read_text(TRAY_LOG)

    # --- sharing on: install, check, start --------------------------------------------------
    before = len(relay_calls(t))
    proc, dialog = open_dialog(t, "pwtmon-share-on")
    assert not checked(dialog, 208)
    dialog.click(208)
    hold_agent(t, True)
    dialog.click(1)
    progress_window(t, dialog)
    hold_agent(t, False)
    assert proc.wait(timeout=60) == 0
    assert relay_calls(t)[before:] == ["CheckRelay 0 -> -2", "InstallRelay -> 0", "CheckRelay 0 -> 0",
                                       "StartRelay 1 -> 0"], relay_calls(t)
    assert t.reg_values(RELAY_KEY) == {"Installed": 1, "State": 2}, t.reg_values(RELAY_KEY)

    # --- sharing shows as on; unchecked, the agent is removed --------------------------------
    proc, dialog = open_dialog(t, "pwtmon-share-off")
    assert checked(dialog, 208)
    dialog.click(208)
    dialog.click(1)
    assert proc.wait(timeout=60) == 0
    assert relay_calls(t)[-1] == "UninstallRelay -> 0", relay_calls(t)
    assert t.reg_values(RELAY_KEY) is None

    # --- without the agent library, the communication library's agent record decides ----------
    t.reg_set(DRIVER_KEY, "RelayType", 0)
    t.reg_set(KXINFO + r"\Agent", "WorkingType", 3)
    t.reg_set(KXINFO + r"\Agent", "AgentData", 1)
    before = len(relay_calls(t))
    proc, dialog = open_dialog(t, "pwtmon-no-agent")
    assert checked(dialog, 208)
    dialog.click(1)
    assert proc.wait(timeout=30) == 0
    assert len(relay_calls(t)) == before, relay_calls(t)

    # --- communication settings through the library's environment ----------------------------
    def comm_settings(dialog):
        dialog.click(272)

        def find():
            for w in t.probe.windows(exe="pwtmon.exe"):
                win = pwte2e.Window(t.probe, w["handle"])
                if w["visible"] and win.control(390) is not None:
                    return win
            return None
        return t.wait_until(find, timeout=20, what="the communication settings dialog")

    proc, dialog = open_dialog(t, "pwtmon-comm")
    settings_dialog = comm_settings(dialog)
    assert checked(settings_dialog, 390)  # NotUseMailSlot 0: the mail slot is used
    assert settings_dialog.control(391)["visible"] and not checked(settings_dialog, 391)
    t.screenshot("comm-settings", window=settings_dialog)
    settings_dialog.click(390)
    settings_dialog.click(391)
    settings_dialog.click(1)
    settings_dialog.wait_gone(timeout=20)
    assert t.reg_value(KXINFO + r"\Environment", "NotUseMailSlot") == 1
    assert t.reg_value(KXINFO + r"\Environment", "OverRouter") == 1
    settings_dialog = comm_settings(dialog)
    assert not checked(settings_dialog, 390) and checked(settings_dialog, 391)
    settings_dialog.click(2)
    settings_dialog.wait_gone(timeout=20)
    dialog.click(2)
    assert proc.wait(timeout=30) == 0
