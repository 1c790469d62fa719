"""When the dialog appears at all: the automatic pop-up and its switches, and the
options that must come alone."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402


def expect_nothing(t, p, flags, why, printer=None):
    r = oc.run_order(t, printer or p.name, p.model, flags)
    assert oc.no_dialog(t), why
    return r


with pwte2e.Test() as t:
    p = oc.Printer(t, "E2EPOP", "Popup Printer")

    # The options must name exactly one way of showing the dialog.
    expect_nothing(t, p, ["/CO", "/COP"], "/CO with /COP showed a dialog")
    expect_nothing(t, p, [], "neither /CO nor /COP showed a dialog")

    # The machine's switch off and no choice of the user yet: the pop-up stays away and
    # the user's switch is written off.
    p.set_order(EnablePopup=0)
    assert p.user_value("EnablePopup") is None
    expect_nothing(t, p, ["/COP"], "/COP showed a dialog with the pop-up off")
    assert p.user_value("EnablePopup") == 0, p.user_value("EnablePopup")

    # From now on the user's choice rules, whatever the machine says.
    p.set_order(EnablePopup=1)
    expect_nothing(t, p, ["/COP"], "/COP ignored the user's switch")
    t.reg_set(p.settings, "EnablePopup", 1)
    proc, _ = oc.start_order(t, p.name, p.model, ["/COP"])
    dlg = oc.find_dialog(t)
    assert dlg.send(oc.IDC_NOPOPUP, oc.BM_GETCHECK) == 0
    dlg.close()
    dlg.wait_gone()
    assert proc.wait(30) == 0

    # Without the machine's switch there is no automatic pop-up, and the user cannot
    # switch one on.
    p.set_order(EnablePopup=None)
    expect_nothing(t, p, ["/COP"], "/COP showed a dialog without the pop-up switch")
    proc, _ = oc.start_order(t, p.name, p.model, ["/CO"])
    dlg = oc.find_dialog(t)
    box = dlg.control(oc.IDC_NOPOPUP)
    assert not box["enabled"], box
    dlg.click(oc.IDC_CLOSE)
    dlg.wait_gone()
    assert proc.wait(30) == 0

    # Every place empty and no order page: the dialog still opens, with an empty list and
    # an order button that cannot be pressed.
    p.set_order(**{name: None for name in oc.ORDER_ITEMS}, Toner_OrderURL=None)
    proc, _ = oc.start_order(t, p.name, p.model, ["/CO"])
    dlg = oc.find_dialog(t)
    assert oc.rows(t, dlg) == []
    hidden, names, places = oc.columns(t, dlg)
    assert hidden == 0 and names > 40 and places > 40, "column widths %r" % ((hidden, names, places),)
    assert not dlg.control(oc.IDC_OPEN)["enabled"]
    t.screenshot("empty", dlg)
    dlg.click(oc.IDC_CLOSE)
    dlg.wait_gone()
    assert proc.wait(30) == 0

    # No order key at all, and a printer the spooler does not know: nothing to show.
    t.reg_delete(p.order_key)
    expect_nothing(t, p, ["/CO"], "a dialog without an order key")
    p.set_order(Toner="Shop")
    expect_nothing(t, p, ["/CO"], "a dialog for a printer the spooler does not know", printer="Unknown Printer")
