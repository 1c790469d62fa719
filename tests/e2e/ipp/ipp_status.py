"""An IPP Everywhere printer (ippeveprinter) through the library: installed by its ipp://
address with the model it names, ready with the toner level of its supplies form and no
second consumable, paper empty from its media form, no connection once it is gone, ready
again when it is back; seen in pwtdiag and in the status window."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

MODEL = "EVE-1"
PRINTER = "IPP Printer"

with pwte2e.Test() as t:
    ipp = install(t, MODEL, PRINTER)

    # Toner at 64 %, the waste box a quarter full: ready, the toner bar at 64, no drum.
    ipp.supplies(waste=25, toner=64)
    code, rec = status(t, PRINTER)
    assert code == 0 and rec["status"] == 1000 and rec["severity"] == "ok", rec
    assert rec["toner"] == 64, rec
    # The main tray: 100 of 250 sheets of Letter, named as the window names its tray line.
    assert rec["tray"] == "Cassette 1" and rec["paper_level"] == 40 and rec["paper_state"] == "known", rec
    assert rec["paper_size"] == "Letter", rec

    # The same printer at its IPv6 loopback address (installed before a window runs, whose
    # files the setup would overwrite).
    t.install(MODEL, "IPP Six", "IPP6:", endpoint="ipp://[::1]:%d/ipp/print" % ipp.port)
    code, rec = status(t, "IPP Six")
    assert code == 0 and rec["status"] == 1000 and rec["toner"] == 64, rec

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    assert win.control(IDC_TONER_LEVEL)["visible"], win.control(IDC_TONER_LEVEL)
    assert not win.control(IDC_SECOND_LEVEL)["visible"], "a drum bar for a printer without a drum"
    t.screenshot("ipp-ready", win)

    # Low toner: the printer's own "-report" reason is a warning on the toner.
    ipp.supplies(waste=25, toner=4)
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 2571, "toner low")
    assert rec["severity"] == "warning" and rec["toner"] == 4 and rec["consumables_low"] == 0x40, rec
    win.wait_text(IDC_STATUS_MESSAGE, equals="Consumables are running low", timeout=30)
    # Low toner opens the ordering program, as for any printer; it is closed again so
    # that the status window can be looked at.
    order = t.probe.find(title="Order Consumables", visible=True, timeout=30)
    order.close()
    order.wait_gone(timeout=20)
    t.screenshot("ipp-toner-low", win)
    ipp.supplies(waste=25, toner=64)

    # The main tray emptied: the printer keeps only a "-report" reason, the tray level
    # says the paper is out.
    ipp.media(level=0)
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 4008, "paper empty")
    assert rec["severity"] == "error" and rec["paper_level"] == 0, rec
    win.wait_text(IDC_STATUS_MESSAGE, equals="Paper tray is empty", timeout=30)
    t.screenshot("ipp-paper-empty", win)
    ipp.media(level=250)
    # Full again. A printer that still names "media-empty" (ippeveprinter does for its
    # trays left without paper) says a tray is empty, whatever its suffix.
    rec = wait_status(t, PRINTER, lambda r: r["paper_level"] == 100, "paper back")
    if "media-empty" in (ipp.attribute("printer-state-reasons") or ""):
        assert rec["status"] == 4008, rec
    else:
        assert rec["status"] in (1000, 2004) and rec["severity"] != "error", rec

    # The printer gone: nothing listens at its port, so the connection is refused, and
    # every face says so; back again: ready.
    ipp.stop()
    code, rec = status(t, PRINTER)
    assert code == 3 and rec["status"] in (20, 30) and rec["connection"] == "refused", rec
    assert rec["message"] == "The printer refuses the connection", rec
    win.wait_text(IDC_STATUS_MESSAGE, equals="The printer refuses the connection", timeout=30)
    t.screenshot("ipp-gone", win)
    ipp.start()
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 1000, "ready again")
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)

    # Another model starts answering at the address (the device was swapped): the open
    # window tells it at the next poll, as a window opened now would; the right one back:
    # ready again.
    for model, message, number, connection in ((MODEL + "X", "Wrong printer model", 40, "wrong-model"),
                                               (MODEL, "Ready", 1000, "none")):
        ipp.stop()
        ipp.model = model
        ipp.start()
        win.wait_text(IDC_STATUS_MESSAGE, equals=message, timeout=40)
        code, rec = status(t, PRINTER)
        assert rec["status"] == number and rec["connection"] == connection, rec

    # The same printer installed for another model takes the "another model" path.
    t.install("EVE-9", "IPP Other", "IPP9:", endpoint=ipp.endpoint)
    code, rec = status(t, "IPP Other")
    assert code == 3 and rec["status"] == 40, rec

    assert win.answers() and mon.running()
    win.close()
    assert mon.wait(timeout=30) == 0

    # A path where the printer has no queue, and a host name that does not resolve: setup
    # says so and does not send the user to --model; installed with the model, the tool
    # and the window tell the same cause.
    for name, port, endpoint, setup_says, connection, message in (
            ("IPP Wrong Path", "IPPW:", "ipp://127.0.0.1:%d/ipp/nothere" % ipp.port, "no print queue at that path",
             "not-found", "No print queue at this address"),
            ("IPP Nowhere", "IPPN:", "ipp://no-such-printer.invalid:%d/ipp/print" % ipp.port, "does not resolve",
             "resolve", "Printer name not found")):
        r = t.run("pwtsetup.exe", "install", "--printer", name, "--port", port, "--endpoint", endpoint, timeout=120)
        assert r.returncode != 0 and setup_says in r.stderr and "--model" not in r.stderr, r
        t.install(MODEL, name, port, endpoint=endpoint)
        code, rec = status(t, name)
        assert code == 3 and rec["connection"] == connection and rec["message"] == message, rec
        mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", name)
        win = t.probe.find(title_contains=name, exe="pwtmon.exe", visible=True, timeout=60)
        win.wait_text(IDC_STATUS_MESSAGE, equals=message, timeout=30)
        t.screenshot("ipp-%s" % connection, win)
        win.close()
        assert mon.wait(timeout=30) == 0
