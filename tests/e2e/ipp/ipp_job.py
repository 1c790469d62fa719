"""A job held in processing at an ippeveprinter (its print command sleeps): the window
and pwtdiag show it printing; the library's Cancel Job packet cancels it with Cancel-Job
(Get-Jobs then shows it canceled); Resume, which ippeveprinter does not support, and
every other command are refused with the library's failure code."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

MODEL = "EVE-2"
PRINTER = "IPP Job Printer"
KX_ERR_PRINTER = -12

with pwte2e.Test() as t:
    slow = t.scratch("ipp-slow-print.sh")
    with open(slow, "w") as f:
        f.write("#!/bin/sh\nsleep 30\n")
    os.chmod(slow, 0o755)
    ipp = install(t, MODEL, PRINTER, command=slow)
    doc = t.scratch("ipp-job.pdf")
    with open(doc, "wb") as f:
        f.write(b"%PDF-1.0\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")

    # Resume and Print Anyway: ippeveprinter has no Resume-Printer, so both are refused
    # and nothing changes at the printer.
    for packet in (["FF", "77", "C3", "00"], ["FF", "77", "C3", "03"], ["71", "77"]):
        r = kxcall(t, MODEL, PRINTER, "send", *packet)
        assert int(r["result"]) == KX_ERR_PRINTER and r["answer"] == "", (packet, r)

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)

    job = ipp.submit(doc)
    t.wait_until(lambda: ipp.job_states().get(job) == "processing", timeout=30, what="the job processing")
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 1002, "printing")
    assert rec["printing"] == "printing", rec
    # ippeveprinter does not say which computer sent a job: no computer is named.
    assert rec["job_host"] == "", rec
    win.wait_text(IDC_STATUS_MESSAGE, equals="Printing", timeout=30)
    t.screenshot("ipp-printing", win)

    # Cancel Job: the window's packet (code 1) becomes Cancel-Job for the processing job,
    # answered as a local printer answers.
    r = kxcall(t, MODEL, PRINTER, "send", "FF", "77", "C3", "01")
    assert int(r["result"]) == 4 and r["answer"].startswith("FF 77 C3 01"), r
    # ippeveprinter lets its print command run to its end and then marks the job canceled.
    t.wait_until(lambda: ipp.job_states().get(job) == "canceled", timeout=60, what="the job canceled", interval=1)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    # With nothing printing, Cancel Job has nothing to cancel.
    r = kxcall(t, MODEL, PRINTER, "send", "FF", "FF", "C4", "00")
    assert int(r["result"]) == KX_ERR_PRINTER, r

    win.close()
    assert mon.wait(timeout=30) == 0
