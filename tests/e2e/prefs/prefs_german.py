# The preferences dialog for a German user: its title and texts come from the German
# module, and the folded layout still holds every control inside the dialog.
import pwte2e

MODEL = "LX-P2"
PRINTER = "Deutscher Drucker"  # the command line quotes a name with a blank
WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON = 0x201, 0x202, 1

with pwte2e.Test(lang="de") as t:
    t.require("pwtmon.exe", "pwt3deu.dll")
    t.install(MODEL, PRINTER, "PREFS2:", endpoint="127.0.0.1:9")
    proc = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/E", "/P", PRINTER)
    dialog = t.probe.find(title_contains=" : " + PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    assert dialog.title() == "Überwachungseinstellungen : " + PRINTER, dialog.title()
    dialog.click(206)
    dialog.wait("enabled", control_id=205)
    x, y, w, h = dialog.client(205)
    gap = (w - 3 * 32) // 4
    cx, cy = gap + 32 + gap + 16, (h - 32) // 2 + 16
    dialog.post(205, WM_LBUTTONDOWN, MK_LBUTTON, (cy << 16) | cx)
    dialog.post(205, WM_LBUTTONUP, 0, (cy << 16) | cx)
    assert dialog.answers()
    left, top, right, bottom = dialog.rect()
    for c in dialog.texts():
        if c["visible"]:
            assert c["rect"][2] <= right and c["rect"][3] <= bottom, c
    t.screenshot("german", window=dialog)
    dialog.click(2)
    assert proc.wait(timeout=60) == 0
    # Cancel keeps what was stored.
    keys = t.reg_keys(r"HKCU\software\KARVO\PWT3\PWTData\QRLTarget")
    settings = r"HKCU\software\KARVO\PWT3\PWTData\QRLTarget" + "\\" + keys[0]
    assert t.reg_value(settings, "TrayIconEnable") == 0, t.reg_values(settings)
