"""The status window of ippeveprinter's colour model (four inks), then of a colour laser
(ippeveprinter made one by its print command) at
the DPI and in the language given: the toner line a short bar per colour with its spoken
name, the message naming the supply (one colour low, one empty, the waste box nearly
full), the other supplies under the detail, and pwtdiag's supplies. Screenshots of each
state go to the artifacts."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

parser = argparse.ArgumentParser()
parser.add_argument("--dpi", type=int, default=96)
parser.add_argument("--lang", default="en")
ARGS = parser.parse_known_args()[0]

MODEL = "EVE-1"
PRINTER = "IPP Colour Laser"
IDC_DETAIL = 212  # IDC_DETAIL_TEXT
IDC_TONER_COLOUR_FIRST = 1700  # resources/pwtres.h
IDC_TONER_LEVEL = 339
TEXTS = {  # what the window says, by language
    "en": {"bars": ["Cyan toner %d %%", "Magenta toner %d %%", "Yellow toner %d %%", "Black toner %d %%"],
           "ink_bars": ["Cyan ink %d %%", "Magenta ink %d %%", "Yellow ink %d %%", "Black ink %d %%"],
           "magenta_low": "Magenta toner is low", "cyan_empty": "The cyan toner is empty",
           "waste": "The waste toner box is nearly full", "waste_line": "Waste toner box %d %% full"},
    "de": {"bars": ["Cyan-Toner %d %%", "Magenta-Toner %d %%", "Gelb-Toner %d %%", "Schwarz-Toner %d %%"],
           "ink_bars": ["Cyan-Tinte %d %%", "Magenta-Tinte %d %%", "Gelb-Tinte %d %%", "Schwarz-Tinte %d %%"],
           "magenta_low": "Wenig Magenta-Toner", "cyan_empty": "Der Cyan-Toner ist leer",
           "waste": "Der Resttonerbehälter ist fast voll", "waste_line": "Resttonerbehälter %d %% voll"},
    "ja": {"bars": ["シアントナー %d %%", "マゼンタトナー %d %%", "イエロートナー %d %%", "ブラックトナー %d %%"],
           "ink_bars": ["シアンインク %d %%", "マゼンタインク %d %%", "イエローインク %d %%", "ブラックインク %d %%"],
           "magenta_low": "マゼンタトナーが少なくなっています", "cyan_empty": "シアントナーが空です",
           "waste": "廃トナー ボックスがもうすぐいっぱいです", "waste_line": "廃トナー ボックス %d %% 使用済み"},
}[ARGS.lang]
ALERT = "code=%s;severity=warning;group=markerSupplies;groupindex=%d;"


def bar_texts(win):
    return [win.text(IDC_TONER_COLOUR_FIRST + i) for i in range(4)]


with pwte2e.Test(dpi=ARGS.dpi, lang=ARGS.lang) as t:
    announce = t.scratch("ipp-colour.txt")
    command = t.scratch("ipp-colour.sh")
    with open(command, "w") as f:
        f.write("#!/bin/sh\ncat >/dev/null\ncat '%s' >&2\n" % announce)
    os.chmod(command, 0o755)
    doc = t.scratch("ipp-colour.pdf")
    with open(doc, "wb") as f:
        f.write(b"%PDF-1.0\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    # ippeveprinter's own colour model first: four inks and a waste ink tank.
    ipp = install(t, MODEL, PRINTER, command=command, options=("-s", "10,10"))

    def become(**state):
        """The printer's supplies as the next print job announces them."""
        with open(announce, "w") as f:
            f.write(pwte2e.colour_laser_announcement(**state))
        ipp.submit(doc)

    def close_order_window():
        # Supplies running low open the ordering program, which would hide the window.
        try:
            t.probe.find(exe="pwtorder.exe", visible=True, timeout=10).close()
        except pwte2e.Failure:
            pass

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    inks = [TEXTS["ink_bars"][i] % level for i, level in enumerate((50, 33, 67, 75))]
    t.wait_until(lambda: bar_texts(win) == inks, timeout=60, what="a bar per ink", interval=0.5)
    t.screenshot("ink-model", win)

    # Made a colour laser by its print command.
    become()
    want = [TEXTS["bars"][i] % level for i, level in enumerate((55, 60, 70, 80))]
    t.wait_until(lambda: bar_texts(win) == want, timeout=60, what="a bar per colour", interval=0.5)
    # The bars stand in the toner bar's place, which is hidden, left to right C, M, Y, K.
    place = win.control(IDC_TONER_LEVEL)
    assert not place["visible"], place
    bars = [win.control(IDC_TONER_COLOUR_FIRST + i) for i in range(4)]
    assert all(b["visible"] for b in bars), bars
    lefts = [b["rect"][0] for b in bars]
    assert lefts == sorted(lefts) and bars[0]["rect"][0] >= place["rect"][0] - 1, (bars, place)
    assert bars[3]["rect"][2] <= place["rect"][2] + 1, (bars, place)
    assert win.text(IDC_DETAIL).count("\n") >= 1, "the waste box under the detail: %r" % win.text(IDC_DETAIL)
    assert (TEXTS["waste_line"] % 60) in win.text(IDC_DETAIL), win.text(IDC_DETAIL)
    t.screenshot("colour-ready", win)

    become(magenta=8, alerts=[ALERT % ("markerTonerAlmostEmpty", 4)])
    win.wait_text(IDC_STATUS_MESSAGE, equals=TEXTS["magenta_low"], timeout=60)
    close_order_window()
    assert win.text(IDC_TONER_COLOUR_FIRST + 1) == TEXTS["bars"][1] % 8
    t.screenshot("colour-magenta-low", win)

    become(magenta=8, cyan=0, alerts=[ALERT % ("markerTonerAlmostEmpty", 4), ALERT % ("markerTonerEmpty", 3)])
    win.wait_text(IDC_STATUS_MESSAGE, contains=TEXTS["cyan_empty"], timeout=60)
    close_order_window()
    assert win.text(IDC_STATUS_MESSAGE).replace("\r\n", "\n").split("\n")[:2] == \
        [TEXTS["cyan_empty"], TEXTS["magenta_low"]], win.text(IDC_STATUS_MESSAGE)
    t.screenshot("colour-cyan-empty", win)

    become(waste_room=5, alerts=[ALERT % ("markerWasteTonerReceptacleAlmostFull", 1)])
    win.wait_text(IDC_STATUS_MESSAGE, contains=TEXTS["waste"], timeout=60)
    close_order_window()
    if ARGS.lang != "ja":
        # (The probe reads this Japanese detail back as nothing; its screenshot shows it.)
        assert (TEXTS["waste_line"] % 95) in win.text(IDC_DETAIL), win.text(IDC_DETAIL)
    t.screenshot("colour-waste-nearly-full", win)

    if ARGS.lang == "en":
        code, rec = status(t, PRINTER)
        colours = {s["colorant"]: s for s in rec["supplies"] if s["colorant"]}
        assert [s["colorant"] for s in rec["supplies"][:4]] == ["black", "cyan", "magenta", "yellow"], rec
        assert colours["cyan"]["level"] == 55 and not colours["cyan"]["low"], rec
        waste = [s for s in rec["supplies"] if s["kind"] == "waste-toner"][0]
        assert waste["receptacle"] and waste["low"] and waste["level"] == 95, waste
        assert waste["name"] == "Waste Toner Box" and waste["label"] == "Waste toner box", waste
        assert rec["message"] == TEXTS["waste"], rec
        # Today's keys keep their meaning: the toner is the black one.
        assert rec["toner"] == 80, rec
