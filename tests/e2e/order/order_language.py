"""pwtorder speaks the user's language: the module of the user's language section when it
is in the installation folder, else the English (United States) one."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402

with pwte2e.Test(lang="de") as t:
    p = oc.Printer(t, "E2ELANG", "Sprach Drucker")

    def printer_line():
        proc, _ = oc.start_order(t, p.name, p.model, ["/CO"])
        dlg = oc.find_dialog(t)
        text = dlg.text(oc.IDC_PRINTER)
        first_row = oc.rows(t, dlg)[0][0]
        dlg.click(oc.IDC_CLOSE)
        dlg.wait_gone()
        assert proc.wait(30) == 0
        return text, first_row

    german = oc.peek(t, "string", p.folder + "\\pwt3deu.dll", 1803)[1][0]
    english = oc.string(t, p, 1803)
    assert german != english
    text, row = printer_line()
    assert text == german.replace("%s", p.name, 1), text
    assert row == oc.peek(t, "string", p.folder + "\\pwt3deu.dll", 1810)[1][0], row

    # The German module is missing from the installation folder: English it is.
    os.remove(t.unix_path(p.folder + "\\pwt3deu.dll"))
    text, _ = printer_line()
    assert text == english.replace("%s", p.name, 1), text

    # No module at all: pwtorder ends quietly, without the message pwtmon would show.
    os.remove(t.unix_path(p.folder + "\\pwt3enu.dll"))
    oc.run_order(t, p.name, p.model, ["/CO"])
    assert t.probe.windows(exe="pwtorder.exe") == [], t.probe.windows(exe="pwtorder.exe")
