"""The status window's own Cancel Job button on an IPP printer, against a small IPP
printer of the test's own (ippeveprinter names no job host): the processing job came from
a loopback address, so it is this computer's job, the window names this computer and
adds Cancel Job; pressing it sends Cancel-Job for that job, and the printer's next status
(idle) shows Ready. No root needed."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

MODEL = "EVE-4"
PRINTER = "IPP Window"
JOB_ID = 7


class Printer(FakeIppServer):
    """Prints job 7 from 127.0.0.1 until a Cancel-Job for it arrives."""

    def __init__(self, port):
        self.printing = True
        self.operations = []
        self.canceled = []
        FakeIppServer.__init__(self, port)

    def answer(self, c, body):
        operation, request_id = struct.unpack(">HI", body[2:8])
        self.operations.append(operation)
        out = struct.pack(">BBHI", 1, 1, 0, request_id) + b"\x01"
        out += value(0x47, b"attributes-charset", b"utf-8") + value(0x48, b"attributes-natural-language", b"en")
        if operation == 0x000B:  # Get-Printer-Attributes
            out += b"\x04" + value(0x23, b"printer-state", struct.pack(">i", 4 if self.printing else 3))
            out += value(0x44, b"printer-state-reasons", b"none")
            out += value(0x41, b"printer-device-id", b"MFG:KARVO;MDL:%s;" % MODEL.encode())
            out += value(0x30, b"printer-supply", b"type=toner;unit=percent;maxcapacity=100;level=70;colorantname=black;")
        elif operation == 0x000A and self.printing:  # Get-Jobs
            out += b"\x02" + value(0x21, b"job-id", struct.pack(">i", JOB_ID))
            out += value(0x23, b"job-state", struct.pack(">i", 5))
            out += value(0x42, b"job-originating-host-name", b"127.0.0.1")
            out += value(0x42, b"job-originating-user-name", b"someone")
        elif operation == 0x0008:  # Cancel-Job
            at = body.find(b"job-id")
            self.canceled.append(struct.unpack(">i", body[at + 8:at + 12])[0])
            self.printing = False
        c.sendall(http(out + b"\x03"))


with pwte2e.Test() as t:
    t.require("pwtsetup.exe", "KXAPI.DLL", "pwtmon.exe", "pwtdiag.exe")
    port = t.free_port()
    printer = Printer(port)
    t.run("pwtsetup.exe", "install", "--printer", PRINTER, "--port", "IPP4:", "--endpoint",
          "ipp://127.0.0.1:%d/ipp/print" % port, "--local-timer", "1", timeout=120, check=True)

    code, rec = status(t, PRINTER)
    assert rec["status"] == 1002 and rec["printing"] == "printing", rec
    computer = rec["job_host"]
    assert computer and computer != "127.0.0.1", rec  # this computer's own name
    assert printer.canceled == [], "a command went out without a press"

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Printing", timeout=30)
    t.wait_until(lambda: win.control(IDC_PRNCONTROL_BTN_C)["visible"], timeout=20, what="Cancel Job offered")
    assert computer in "\n".join(c["text"] for c in win.texts()), win.texts()
    t.screenshot("ipp-own-job", win)
    assert printer.canceled == [], "a command went out without a press"

    win.click(IDC_PRNCONTROL_BTN_C)
    t.wait_until(lambda: printer.canceled, timeout=20, what="Cancel-Job at the printer")
    assert printer.canceled == [JOB_ID], printer.canceled
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=40)
    t.screenshot("ipp-canceled", win)
    win.close()
    assert mon.wait(timeout=30) == 0
