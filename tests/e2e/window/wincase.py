"""What the status window tests share: the printer they install and the test host that
runs the window the way the monitor's roles do."""

import os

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
    def __init__(self, t, model, name, port="BARS1:", scenario=None, ini=None, reg=None, trace=False):
        t.require("pwtsetup.exe", "printersim.exe", "KXAPI.DLL")
        self.t, self.model, self.name, self.port = t, model, name, port
        self.host = os.path.join(os.path.dirname(t.bin), "tests", "e2e", "window", "dialoghost.exe")
        if not os.path.exists(self.host):
            raise pwte2e.Skip("dialoghost.exe is not built")
        self.sim = t.start_simulator(model, scenario=scenario)
        t.install(model=model, printer=name, port=port, simulator=self.sim, local_timer=1, ini=ini or {},
                  reg=reg or {})
        if trace:
            t.reg_set(TRACE_KEY, "log", 0xFF)

    def start(self, monitor=False, env=None):
        args = [self.name, self.port, self.model] + (["monitor"] if monitor else [])
        return self.t.start(self.host, *args, env=env, label="dialoghost")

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

    def wait_polls(self, n, timeout=30):
        """Waits until the window has handled n more statuses (seen in the trace log)."""
        start = self.count("WM_STT_GET_STATUS")
        self.t.wait_until(lambda: self.count("WM_STT_GET_STATUS") >= start + n, timeout=timeout,
                          what="%d more statuses handled" % n)
