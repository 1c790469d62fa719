# The status window for a Japanese user on a code page 932 system (SM_DBCSENABLED): the
# Japanese module keeps its own dialog face, a job host name of double-byte characters is
# cut with "..." between whole characters, and the screen-reader texts of the level bars
# are Japanese. Without the Japanese module the English one is used, and its dialog face
# is replaced by the system's GUI font, which shows the same double-byte host name.
import os

import pwte2e

MODEL = "LX-J1"
PRINTER = "Japan Laser"
IDC_STATUS_MESSAGE, IDC_HOST_LABEL = 382, 213
IDC_PAPER_LEVEL, IDC_TONER_LEVEL, IDC_SECOND_LEVEL = 312, 339, 364
# 30 double-byte characters, four of them with the trail byte 0x5C (表, 能, ソ, 予):
# far wider than the label, in the reply's 64-byte host field.
HOST = "経理部第二課の共有プリンター用端末機能表示ソフト予約済み能力"
TRACE = "C:\\PWT3.LOG"


def font_lines(t):
    return [l for l in (t.read_text(TRACE) or "").splitlines() if " -> " in l]


def check_host_cut(win, template):
    label = win.wait_text(IDC_HOST_LABEL, contains="...", timeout=40)
    kept = label[:-3]
    assert label.endswith("...") and kept.startswith(template) and len(kept) > len(template), label
    # Whole characters only: what is left is a head of the name, no broken lead byte.
    assert HOST.startswith(kept[len(template):]), (label, HOST)
    return label


with pwte2e.Test(lang="ja") as t:
    t.require("pwtmon.exe", "pwt3jpn.dll")
    sim = t.start_simulator(MODEL)
    sim.control("set status=1000 toner=80 second=60 paperlevel=50")
    t.install(MODEL, PRINTER, "BARSJ:", simulator=sim)
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 1)
    exe = "C:\\KARVO\\%s\\pwtmon.exe" % MODEL

    proc = t.start(exe, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="印刷可能", timeout=40)
    assert win.title() == "プリンターの状態 : " + PRINTER, win.title()
    assert win.text(IDC_TONER_LEVEL) == "トナー 80 %", win.text(IDC_TONER_LEVEL)
    assert win.text(IDC_SECOND_LEVEL) == "ドラムユニット 60 %", win.text(IDC_SECOND_LEVEL)
    paper = win.text(IDC_PAPER_LEVEL)
    assert paper.startswith("用紙: ") and paper.endswith("、50 %"), paper
    t.screenshot("ready", window=win)

    # The printer sends the host name in its users' code page.
    sim.control(b'set host="' + HOST.encode("cp932") + b'"')
    check_host_cut(win, "送信元コンピューター: ")
    t.screenshot("host-cut", window=win)
    # The Japanese template's face is kept: no replacement was made.
    assert font_lines(t) == [], font_lines(t)
    win.close()
    assert proc.wait(timeout=60) == 0

    # Without its module a Japanese user gets the English one, whose face is replaced.
    os.remove(t.unix_path("C:\\KARVO\\%s\\pwt3jpn.dll" % MODEL))
    proc = t.start(exe, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=40)
    check_host_cut(win, "Job from computer: ")
    stock_face, stock_height, _ = t.probe.call("font", "stock")[1][0].split("\t")
    lines = font_lines(t)
    assert lines and all(("MS Sans Serif" in l and "-> %s %s" % (stock_face, stock_height) in l) for l in lines), \
        (lines, stock_face, stock_height)
    t.screenshot("english-fallback", window=win)
    win.close()
    assert proc.wait(timeout=60) == 0
