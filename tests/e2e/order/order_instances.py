"""One ordering dialog per printer: a later /CO brings the first one forward, a later
/COP ends quietly, and the mutex named after the printer decides which copy is first."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
import ordercase as oc  # noqa: E402

with pwte2e.Test() as t:
    p = oc.Printer(t, "E2EINST", "Shared Printer")

    proc, _ = oc.start_order(t, p.name, p.model, ["/CO"])
    first = oc.find_dialog(t)
    assert oc.peek(t, "mutex", "CO_Q_sxxexe Shared Printer", allow=(0, 1))[0] == 0

    # Another window takes the foreground; a second /CO gives it back to the first dialog.
    t.start("C:\\windows\\notepad.exe")
    pad = t.probe.find(exe="notepad.exe", visible=True, timeout=20)
    t.wait_until(lambda: oc.peek(t, "foreground")[1] == [pad.handle], what="notepad in the foreground")
    oc.run_order(t, p.name, p.model, ["/CO"])
    t.wait_until(lambda: oc.peek(t, "foreground")[1] == [first.handle], what="the first dialog brought forward")
    assert [w["handle"] for w in t.probe.windows(exe="pwtorder.exe", visible=True)] == [first.handle]
    t.screenshot("forward")

    # A later automatic pop-up for the same printer ends without a trace.
    oc.run_order(t, p.name, p.model, ["/COP"])
    assert [w["handle"] for w in t.probe.windows(exe="pwtorder.exe", visible=True)] == [first.handle]
    assert p.user_value("CODialogHandle") == int(first.handle, 16), "a later copy touched CODialogHandle"

    first.click(oc.IDC_CLOSE)
    first.wait_gone()
    assert proc.wait(30) == 0
    assert p.user_value("CODialogHandle") is None
    assert oc.peek(t, "mutex", "CO_Q_sxxexe Shared Printer", allow=(0, 1))[0] == 1, "the mutex outlived its dialog"

    # A printer named with its server part: the mutex name has slashes for backslashes.
    # Wine opens such a name but cannot read its level-2 information (GetPrinterA fails
    # with ERROR_INVALID_PRINTER_NAME), so no dialog opens here; which copy counts as
    # first shows in the trace log.
    _, lines = oc.peek(t, "computer")
    shared = "\\\\%s\\Shared Printer" % lines[0]
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 1)
    log = t.unix_path("C:\\PWT3.LOG")

    def trace_after(*holder):
        if os.path.exists(log):
            os.remove(log)
        if holder:
            h = t.start(os.path.join(t.build, "tests", "orderpeek.exe"), "hold", *holder, label="holder")
            t.wait_until(lambda: "held" in h.output(), what="the mutex held")
        oc.run_order(t, shared, p.model, ["/CO"])
        return t.read_text("C:\\PWT3.LOG") or ""

    name = "CO_Q_sxxexe //%s/Shared Printer" % lines[0]
    assert 'first dialog for "%s"' % shared in trace_after()
    assert 'later dialog for "%s"' % shared in trace_after(name, "20000")
