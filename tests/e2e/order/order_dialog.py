"""The ordering dialog for a printer: its order places, the order button with its
confirmation, the further program's button with its option file, and the pop-up switch."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402

LONG_CAPTION = "Order toner, drums and every other consumable from the authorised web shop"

with pwte2e.Test() as t:
    p = oc.Printer(t, "E2EDLG", "Order Printer")
    # An empty value is a place nobody named: it is not listed.
    p.set_order(Toner_Cyan="", Fuser_Oil_Roll="Oil roll shop", Custom_BtnWhereToBuy=LONG_CAPTION,
                Toner_OrderURL="pwtshop://order/toner")
    run_log = t.artifact("pwtsrun.log")
    if os.path.exists(run_log):
        os.remove(run_log)
    env = {"PWTSRUN_LOG": t.windows_path(run_log)}
    # The order page is opened by the shell: a URL scheme of this test leads to pwtsrun.
    scheme = "HKLM\\Software\\Classes\\pwtshop"
    t.reg_set(scheme, "URL Protocol", "")
    t.reg_set(scheme + "\\shell\\open\\command", "", '"%s\\pwtsrun.exe" "%%1"' % p.folder)

    proc, opts = oc.start_order(t, p.name, p.model, ["/CO"], env=env)
    dlg = oc.find_dialog(t)
    t.wait_until(lambda: not os.path.exists(opts), what="the option file deleted")

    assert dlg.text(oc.IDC_PRINTER) == "Where to order consumables for Order Printer:", dlg.text(oc.IDC_PRINTER)
    places = t.reg_values(p.order_key)
    want = [(oc.string(t, p, 1810 + i), places[v]) for i, v in enumerate(oc.ORDER_ITEMS) if places.get(v)]
    got = oc.rows(t, dlg)
    assert got == want, "rows %r, wanted %r" % (got, want)
    assert len(got) == 6, got
    assert oc.columns(t, dlg)[0] == 0, oc.columns(t, dlg)

    caption = dlg.text(oc.IDC_OPEN)
    assert caption.endswith("...") and LONG_CAPTION.startswith(caption[:-3]) and len(caption) < len(LONG_CAPTION), \
        caption
    box = dlg.control(oc.IDC_NOPOPUP)
    assert box["enabled"], box
    assert dlg.send(oc.IDC_NOPOPUP, oc.BM_GETCHECK) == 0
    assert p.user_value("EnablePopup") == 1
    assert p.user_value("CODialogHandle") == int(dlg.handle, 16)
    t.screenshot("dialog", dlg)

    # The switch turns the automatic pop-up off for this user, and on again.
    dlg.click(oc.IDC_NOPOPUP)
    t.wait_until(lambda: p.user_value("EnablePopup") == 0, what="EnablePopup 0")
    assert dlg.send(oc.IDC_NOPOPUP, oc.BM_GETCHECK) == 1
    dlg.click(oc.IDC_NOPOPUP)
    t.wait_until(lambda: p.user_value("EnablePopup") == 1, what="EnablePopup 1")

    def runs():
        text = t.read_text(t.windows_path(run_log)) if os.path.exists(run_log) else None
        return text.split("run\n")[1:] if text else []

    # The further program gets a fresh option file naming the printer, by its bare name.
    dlg.click(oc.IDC_RUN)
    t.wait_until(lambda: len(runs()) == 1 and runs()[0].endswith("end\n"), what="pwtsrun started")
    run = runs()[0].splitlines()
    assert run[0].startswith('command line: /F "Q_L') and run[0].endswith('"'), run
    assert "\\" not in run[0], run
    assert run[2:] == ['line: /P "Order Printer"', "deleted: 1", "end"], run

    # Ordering asks first; Cancel opens nothing, OK opens the order page. The question has
    # the dialog's own title, so it is told apart by its handle.
    def question():
        found = [w for w in t.probe.windows(title=oc.string(t, p, 1800), visible=True) if w["handle"] != dlg.handle]
        return pwte2e.Window(t.probe, found[0]["handle"]) if found else None

    for answer in (2, 1):
        dlg.click(oc.IDC_OPEN)
        box = t.wait_until(question, what="the confirmation")
        assert oc.string(t, p, 1801) in [c["text"] for c in box.texts()], box.texts()
        if answer == 1:
            t.screenshot("confirm", box)
        box.click(answer)
        box.wait_gone()
    t.wait_until(lambda: len(runs()) >= 2, what="the order page opened", timeout=20)
    assert len(runs()) == 2, runs()
    assert "pwtshop://order/toner" in runs()[1].splitlines()[0], runs()[1]

    dlg.click(oc.IDC_CLOSE)
    dlg.wait_gone()
    assert proc.wait(30) == 0
    assert p.user_value("CODialogHandle") is None, "CODialogHandle left behind"
