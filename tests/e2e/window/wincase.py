"""What the status window tests share: the printer they install, the monitor program
started for it as the driver starts it, and what its trace log tells about the window."""

import re

import pwte2e

IDOK = 1
IDC_PRNCONTROL_BTN_C, IDC_PRNCONTROL_BTN_B, IDC_PRNCONTROL_BTN_A = 217, 218, 219
IDC_STATUS_MESSAGE = 382
IDC_TONER_LEVEL = 339
IDM_ABOUTBOX = 912
IDC_SRVERR = 91
QRL_TARGET = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"
TRACE_KEY = "HKLM\\Software\\Karvo\\PWT3"
TRACE_FILE = "C:\\PWT3.LOG"


class Printer:
    def __init__(self, t, model, name, port="BARS1:", scenario=None, ini=None, reg=None, network=False):
        t.require("pwtsetup.exe", "printersim.exe", "KXAPI.DLL", "pwtmon.exe")
        self.t, self.model, self.name, self.port = t, model, name, port
        self.folder = "C:\\KARVO\\" + model
        self.sim = t.start_simulator(model, scenario=scenario, network=network)
        t.install(model=model, printer=name, port=port, simulator=self.sim, local_timer=1, ini=ini or {},
                  reg=reg or {}, network=network, network_timer=1 if network else None)
        # The trace log tells how the window ended; the program's exit code does not.
        t.reg_set(TRACE_KEY, "log", 0xFF)

    def start(self, monitor=False, env=None):
        """pwtmon for the printer: the status window, or with /MON the background monitor."""
        args = ["/P", self.name] + (["/MON"] if monitor else [])
        return self.t.start(self.folder + "\\pwtmon.exe", *args, env=env, label="pwtmon")

    def window_results(self):
        """The results the status windows of the printer ended with, in order."""
        return [int(n) for n in re.findall(r"nResult : (-?\d+)", self.trace())]

    def settings_key(self):
        """The user's settings key of the printer (made when the window started)."""
        for sub in self.t.reg_keys(QRL_TARGET) or []:
            key = QRL_TARGET + "\\" + sub
            if (self.t.reg_value(key, "Name") or "").lower() == self.name.lower():
                return key
        return None

    def trace(self):
        return self.t.read_text(TRACE_FILE) or ""

    def count(self, text):
        return self.trace().count(text)

    def polls(self):
        """Statuses fetched from the printer so far."""
        return pwte2e.polls_in_trace(self.trace())

    def wait_polls(self, n, timeout=30):
        """Waits until the printer has been polled n more times (seen in the trace log)."""
        start = self.polls()
        self.t.wait_until(lambda: self.polls() >= start + n, timeout=timeout, what="%d more polls" % n)
