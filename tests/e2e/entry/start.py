# pwtmon's start sequence against a freshly installed driver: the printer record is
# completed from the spooler and the driver key, the printer gets its settings key with the
# profile's display settings and seeded choices, and the fixed messages appear where they
# must.
import os

import pwte2e

MODEL = "LX-E1"
PRINTER = "Entry Laser"
LIST = r"HKCU\software\KARVO\PWT3\PWTData\QRLTarget"


def message_box(t, proc, text):
    box = t.probe.find(cls="#32770", exe="pwtmon.exe", visible=True, timeout=30)
    shown = " ".join(c["text"] for c in box.texts())
    assert text in shown, shown
    assert box.title() == "KARVO Printwatch 3", box.title()
    return box


with pwte2e.Test() as t:
    t.install(MODEL, PRINTER, "BARS1:", endpoint="127.0.0.1:9", ini={"MODEL:TrayIconSelected": "2",
                                                                     "MODEL:ITEM014": "2"})
    mon = "C:\\KARVO\\%s\\pwtmon.exe" % MODEL

    # /R without a model: the parameter error, and nothing else happens.
    proc = t.start(mon, "/R")
    box = message_box(t, proc, "Invalid Parameter.")
    t.screenshot("invalid-parameter", window=box)
    box.click(2 if any(c["id"] == 2 for c in box.texts()) else 1)
    assert proc.wait(timeout=30) == 0

    # /C alone ends at once without any window.
    assert t.run(mon, "/C", timeout=60).returncode == 0

    # A port without a printer name ends silently.
    assert t.run(mon, "/O", "BARS1:", timeout=60).returncode == 0
    assert not t.reg_keys(LIST), t.reg_keys(LIST)

    # The printer named alone: driver, port and model come from the spooler and the driver
    # key, the printer is registered, the language module loads and the status window of
    # that printer opens (no printer answers at this endpoint).
    proc = t.start(mon, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.close()
    assert proc.wait(timeout=30) == 0
    key = LIST + r"\P0000000000000000"
    values = t.reg_values(key)
    assert values is not None, t.reg_keys(LIST)
    assert values["Name"] == PRINTER and values["Setting"] == 0 and values["Timer"] == 10, values
    assert values["TrayIconSelected"] == 2 and values["SoundNotifyEnable"] == 1, values
    assert values["MaxCaset"] == 2 and "SlipMax" not in values, values
    notify = t.reg_values(key + r"\Notify")
    assert notify == {"011": 1, "014": 2, "004": 1, "007": 1, "009": 1}, notify

    # A second start finds the same key.
    proc = t.start(mon, "/P", PRINTER.upper())
    t.probe.find(title_contains=PRINTER.upper(), exe="pwtmon.exe", visible=True, timeout=60).close()
    assert proc.wait(timeout=30) == 0
    assert t.reg_keys(LIST) == ["P0000000000000000"], t.reg_keys(LIST)

    # Without any language module the fixed message says so.
    for name in ("pwt3enu.dll", "pwt3deu.dll", "pwt3jpn.dll"):
        path = t.unix_path("C:\\KARVO\\%s\\%s" % (MODEL, name))
        if os.path.exists(path):
            os.rename(path, path + ".moved")
    proc = t.start(mon, "/P", PRINTER)
    box = message_box(t, proc, "No information is available for this printer.")
    box.click(1 if any(c["id"] == 1 for c in box.texts()) else 2)
    assert proc.wait(timeout=30) == 0

    # Setup gives the model a quit timer of 30 s unless told otherwise.
    def profile_timeout(model):
        text = t.read_text("C:\\KARVO\\%s\\pwt3_%s.ini" % (model, model)) or ""
        section = None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("["):
                section = line[1:-1]
            elif section == model and line.upper().startswith("TIMEOUT="):
                return line.split("=", 1)[1]
        return None

    assert profile_timeout(MODEL) == "30", t.read_text("C:\\KARVO\\%s\\pwt3_%s.ini" % (MODEL, MODEL))
    t.install("LX-E2", "Entry Laser 2", "BARS2:", endpoint="127.0.0.1:9", ini={"MODEL:TIMEOUT": "0"})
    assert profile_timeout("LX-E2") == "0"
