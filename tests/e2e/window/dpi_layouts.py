"""The status window (detail and pop-up layouts), the preferences' icon picker, the about
box and the ordering dialog on a screen of the DPI given (--dpi 96, 144 or 192, the
prefix's LogPixels): the printer picture, the status and toner icons and the level bars
grow by the DPI's factor, and what is drawn inside them is the generator's own render for that factor, not a stretched
100 % picture. Screenshots of every layout go to the artifacts."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "order"))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402
import artcheck  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

parser = argparse.ArgumentParser()
parser.add_argument("--dpi", type=int, required=True)
DPI = parser.parse_known_args()[0].dpi

PRINTER, MODEL = "Dpi Printer", "E2EDPI"
IDC_PRINTER_PICTURE, IDC_STATUS_ICON = 210, 381
IDC_PAPER_LEVEL, IDC_TONER_ICON, IDC_SECOND_LEVEL = 312, 331, 364
IDC_ABOUT_ICON = 288
IDC_TRAY_PICKER, IDC_TRAY_CHECK, IDC_TRAY_PICTURE = 205, 206, 207

# What each control measures at 96 DPI (client width, height), and how far from that
# times the DPI's factor it may lie. The picture and the bars' heights are pixel figures of
# the program; the icon controls and the bars' widths come from the dialog template, whose
# units follow the dialog font, which does not grow exactly by the factor.
SIZES_96 = {IDC_PRINTER_PICTURE: (75, 60, 1, 1), IDC_STATUS_ICON: (37, 33, 0.1, 0.1),
            IDC_TONER_ICON: (19, 20, 0.15, 0.15), IDC_PAPER_LEVEL: (88, 15, 0.1, 1),
            IDC_TONER_LEVEL: (88, 15, 0.1, 1), IDC_SECOND_LEVEL: (60, 15, 1, 1), IDC_TRAY_PICTURE: (86, 28, 2, 2)}


def scaled(n):
    return (n * DPI + 48) // 96


def check_size(win, control_id):
    _, _, w, h = win.client(control_id)
    w96, h96, slack_w, slack_h = SIZES_96[control_id]
    want = (scaled(w96), scaled(h96))
    print("control %d: %d x %d (%d x %d expected)" % (control_id, w, h, want[0], want[1]))
    # A slack below 1 is a share of the size (at least 3 pixels).
    slack_w = max(3, want[0] * slack_w) if slack_w < 1 else slack_w
    slack_h = max(3, want[1] * slack_h) if slack_h < 1 else slack_h
    assert abs(w - want[0]) <= slack_w and abs(h - want[1]) <= slack_h, (control_id, (w, h), want)
    return w, h


with pwte2e.Test(dpi=DPI) as t:
    rc, lines = t.probe.call("dpi")
    assert int(lines[0].split("\t")[0]) == DPI, ("the prefix's LogPixels did not take", lines)
    art = artcheck.Art(t)

    p = Printer(t, MODEL, PRINTER, scenario="status_window.scn",
                reg={"DepExe": "C:\\KARVO\\%s\\pwtorder.exe" % MODEL})
    proc = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    rc, lines = t.probe.call("dpi", win.handle)
    screen_dpi, window_dpi = (int(v) for v in lines[0].split("\t"))
    assert window_dpi in (0, DPI), lines
    t.screenshot("status-ready", win)
    for control_id in (IDC_PRINTER_PICTURE, IDC_STATUS_ICON, IDC_TONER_ICON, IDC_PAPER_LEVEL, IDC_TONER_LEVEL,
                       IDC_SECOND_LEVEL):
        check_size(win, control_id)
    art.check_bitmap(win, IDC_PRINTER_PICTURE, "printer5000.bmp", DPI)
    art.check_icon(win, IDC_STATUS_ICON, "status6000.ico", 32, DPI)
    art.check_icon(win, IDC_TONER_ICON, "toner730.ico", 16, DPI)
    art.check_masked(win, IDC_SECOND_LEVEL, "gauge585.bmp", DPI)

    # A paper jam: the error picture with the tray overlay blinking over it.
    p.sim.set(status=4002)
    win.wait_text(IDC_STATUS_MESSAGE, contains="jam", timeout=20)
    t.screenshot("status-jam", win)
    check_size(win, IDC_PRINTER_PICTURE)
    art.check_bitmap(win, IDC_PRINTER_PICTURE, "printer5001.bmp", DPI, overlay="part6010.ico")
    p.sim.set(status=1000)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=20)

    if DPI == 96:
        # Moved to a screen of 144 DPI. Only a system with per-monitor DPI says so, and
        # there it also moves and sizes the template's controls; here the message alone is
        # sent, without the suggested rectangle, so only what the window draws itself is
        # looked at: its pictures change to the 150 % art and their sizes.
        WM_DPICHANGED = 0x02E0
        win.send(None, WM_DPICHANGED, (144 << 16) | 144, 0)
        t.wait_until(lambda: win.client(IDC_PRINTER_PICTURE)[2:] == (113, 90), what="the picture at 150 %")
        assert win.client(IDC_SECOND_LEVEL)[2:] == (90, 23), win.client(IDC_SECOND_LEVEL)
        for control_id, size in ((IDC_STATUS_ICON, 48), (IDC_TONER_ICON, 24)):
            w, h = win.client(control_id)[2:]
            assert w >= size and h >= size, (control_id, w, h)
        art.check_masked(win, IDC_SECOND_LEVEL, "gauge585.bmp", 144)
        t.screenshot("status-told-144", win)
        win.send(None, WM_DPICHANGED, (96 << 16) | 96, 0)
        t.wait_until(lambda: win.client(IDC_PRINTER_PICTURE)[2:] == (75, 60), what="the picture at 100 % again")
        art.check_bitmap(win, IDC_PRINTER_PICTURE, "printer5000.bmp", 96)
        art.check_masked(win, IDC_SECOND_LEVEL, "gauge585.bmp", 96)

    win.sysmenu(IDM_ABOUTBOX)
    about = t.probe.find(title="About KARVO Printwatch 3", visible=True, timeout=15)
    t.screenshot("about", about)
    art.check_icon(about, IDC_ABOUT_ICON, "program621.ico", 32, DPI)
    about.click(IDOK)
    about.wait("gone", timeout=10)

    # The ordering dialog, as the order button starts it.
    order = oc.Printer.__new__(oc.Printer)
    order.t, order.order_key = t, "HKLM\\Software\\KARVO\\KARVO %s CO_URL" % MODEL
    order.set_order(Toner="Office supplies shop", Photoconductor_Unit="Drum service",
                    Toner_OrderURL="pwtshop://order/toner")
    win.click(151)
    dialog = oc.find_dialog(t, timeout=30)
    t.screenshot("order", dialog)
    dialog.click(oc.IDC_CLOSE)
    dialog.wait_gone()

    win.click(IDOK)
    win.wait("gone", timeout=15)
    proc.wait(timeout=30)

    # The pop-up layout, as the background monitor of a print job shows it.
    p.sim.set(status=1007, activity=1)
    monitor = p.start(monitor=True)
    popup = t.probe.find(title_contains=PRINTER, timeout=40)
    p.sim.set(status=6123)
    popup.wait("visible", timeout=30)
    popup.wait_text(IDC_STATUS_MESSAGE, contains="6123", timeout=10)
    t.screenshot("status-popup", popup)
    check_size(popup, IDC_PRINTER_PICTURE)
    check_size(popup, IDC_STATUS_ICON)
    assert not popup.control(IDC_PAPER_LEVEL)["visible"]
    popup.click(IDOK)
    popup.wait("hidden", timeout=10)
    monitor.kill()

    # The preferences with the status icon switched on: the picker shows its icons.
    prefs = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/E", "/P", PRINTER, label="prefs")
    dialog = t.probe.find(title_contains="Monitoring Preferences", exe="pwtmon.exe", visible=True, timeout=60)
    dialog.click(IDC_TRAY_CHECK)
    dialog.wait("enabled", control_id=IDC_TRAY_PICKER)
    assert dialog.answers()
    t.screenshot("prefs", dialog)
    # Wine's static control draws its bitmap to its own client size, so only the size of
    # the notification area's picture is compared here.
    check_size(dialog, IDC_TRAY_PICTURE)
    art.check_picker(dialog, IDC_TRAY_PICKER, ["tray700.ico", "tray701.ico", "tray702.ico"], 32, DPI)
    dialog.click(2)
    assert prefs.wait(timeout=60) == 0
