"""The statuses added for printers of other protocols, and the cover and toner, in the
status window of each language on a 144 DPI screen: each says its own message and shows
the printer picture at the generator's 150 % render. Screenshots of
every status go to the artifacts, for a person to look at; which part is highlighted is
checked pixel by pixel in the view's own test (viewhost)."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--lang", required=True)
LANG = parser.parse_known_args()[0].lang

MODEL, PRINTER = "LX-P%s" % LANG.upper(), "Parts Printer"
IDC_STATUS_MESSAGE, IDC_PRINTER_PICTURE = 382, 210

# status -> message in English, German and Japanese (the language modules' texts)
STATUSES = {
    4250: ("Waste toner box is full", "Resttonerbehälter ist voll", "廃トナーボックスが満杯です"),
    2580: ("Waste toner box nearly full", "Resttonerbehälter fast voll", "廃トナーボックスがまもなく満杯です"),
    4251: ("Drum unit at end of life", "Trommeleinheit verbraucht", "ドラム ユニットの寿命です"),
    4241: ("Toner is empty", "Toner ist leer", "トナーがなくなりました"),
    4235: ("Top cover is open", "Obere Abdeckung ist offen", "上カバーが開いています"),
}
INDEX = {"en": 0, "de": 1, "ja": 2}[LANG]

with pwte2e.Test(lang=LANG, dpi=144) as t:
    t.require("pwtmon.exe")
    sim = t.start_simulator(MODEL)
    sim.control("set status=1000 toner=80 second=60 paperlevel=50")
    t.install(MODEL, PRINTER, "PARTS:", simulator=sim, local_timer=1)
    proc = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, differs="", timeout=40)
    ready = win.text(IDC_STATUS_MESSAGE)
    for status, texts in STATUSES.items():
        sim.control("set status=%d" % status)
        win.wait_text(IDC_STATUS_MESSAGE, equals=texts[INDEX], timeout=40)
        # The picture grows with the screen: the 150 % render of printer and part.
        _, _, w, h = win.client(IDC_PRINTER_PICTURE)
        assert (w, h) == (113, 90), (status, w, h)
        t.screenshot("status-%d" % status, window=win)
        sim.control("set status=1000")
        win.wait_text(IDC_STATUS_MESSAGE, equals=ready, timeout=40)
    win.close()
    assert proc.wait(timeout=60) == 0
