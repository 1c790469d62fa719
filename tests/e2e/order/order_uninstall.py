"""The driver's uninstaller closes ordering dialogs: "/U" with a model closes that model's
dialogs and no other, "/U" without one closes every dialog."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402


def open_dialog(t, p):
    proc, _ = oc.start_order(t, p.name, p.model, ["/CO"])
    dlg = t.wait_until(lambda: next((pwte2e.Window(t.probe, w["handle"])
                                     for w in t.probe.windows(exe="pwtorder.exe", visible=True)
                                     if w["handle"] not in seen), None), what="the dialog of " + p.name)
    seen.add(dlg.handle)
    return proc, dlg


with pwte2e.Test() as t:
    a = oc.Printer(t, "E2EUNA", "Printer A")
    b = oc.Printer(t, "E2EUNB", "Printer B")
    seen = set()
    proc_a, dlg_a = open_dialog(t, a)
    proc_b, dlg_b = open_dialog(t, b)
    assert dlg_a.text(oc.IDC_PRINTER).endswith("Printer A:") and dlg_b.text(oc.IDC_PRINTER).endswith("Printer B:")
    t.screenshot("two-dialogs")

    # pwtmon hands the uninstall over in an option file holding only the model and /U.
    oc.run_order(t, model=a.model, flags=["/U"])
    dlg_a.wait_gone(timeout=15)
    assert proc_a.wait(30) == 0
    assert a.user_value("CODialogHandle") is None
    assert dlg_b.visible() and dlg_b.answers(), "the other model's dialog closed too"

    # Without a model the common event closes every dialog, whatever its model.
    proc_a, dlg_a = open_dialog(t, a)
    oc.run_order(t, flags=["/U"])
    dlg_a.wait_gone(timeout=15)
    dlg_b.wait_gone(timeout=15)
    assert proc_a.wait(30) == 0 and proc_b.wait(30) == 0
    assert b.user_value("CODialogHandle") is None
