"""What the reliability tests share: a printer installed against the simulator at a
one-second polling interval, the status window of pwtmon watching it, the trace log, and
relyhost, which plays other processes."""

import os

import pwte2e

IDOK = 1
IDC_STATUS_MESSAGE = 382
READY = "Ready"
NO_CONNECTION = "No connection to the printer"
# What a printer whose port nobody listens at any more says: its own cause of no connection.
REFUSED = "The printer refuses the connection"
TRACE_KEY = "HKLM\\Software\\Karvo\\PWT3"
TRACE_FILE = "C:\\PWT3.LOG"
INTERVAL = 1  # seconds between polls
# A probe call is a Wine process of its own and the test machine is loaded; a deadline
# measured from outside gets this much on top of what the program itself must meet.
SLACK = 1.0


def monitor_path(model):
    return "C:\\KARVO\\%s\\pwtmon.exe" % model


class Watched:
    """One printer of the simulator, installed, and pwtmon's status window for it."""

    def __init__(self, t, model, printer, port="BARS1:", trace=False, network=False, ini=None, reg=None):
        t.require("pwtsetup.exe", "printersim.exe", "KXAPI.DLL", "pwtmon.exe")
        self.t, self.model, self.printer, self.port = t, model, printer, port
        self.sim = t.start_simulator(model, network=network)
        t.install(model, printer, port, simulator=self.sim, network=network, local_timer=str(INTERVAL),
                  network_timer=str(INTERVAL), ini=ini or {}, reg=reg or {})
        if trace:
            t.reg_set(TRACE_KEY, "log", 0xFF)
        self.proc = None
        self.win = None

    def open(self, *args):
        """Starts pwtmon /P PRINTER and waits until the window shows the printer ready."""
        self.proc = self.t.start(monitor_path(self.model), "/P", self.printer, *args)
        self.win = self.t.probe.find(title_contains=self.printer, exe="pwtmon.exe", visible=True, timeout=60)
        self.win.wait_text(IDC_STATUS_MESSAGE, equals=READY, timeout=30)
        return self.win

    def status(self):
        return self.win.text(IDC_STATUS_MESSAGE)

    def pid(self):
        return self.win.info()["pid"]

    def trace(self):
        return self.t.read_text(TRACE_FILE) or ""

    def polls(self):
        """Statuses fetched from the printer so far, as the polling thread's trace tells."""
        return pwte2e.polls_in_trace(self.trace())

    def close(self, within=10):
        self.win.close()
        self.win.wait_gone(timeout=within)
        return self.proc.wait(timeout=within)


_option_files = [0]


def option_file(t, *lines):
    """["/F", path] of a new option file with these lines, as the programs hand them on.
    A value option takes its value only from quotes, and the harness quotes an argument
    only when it holds a blank: hence the file (its lines carry their quotes) and the
    blank in its folder's name."""
    _option_files[0] += 1
    folder = os.path.join(t.drive_c, "reliability options")
    os.makedirs(folder, exist_ok=True)
    name = "options-%d.txt" % _option_files[0]
    with open(os.path.join(folder, name), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1252"))
    return ["/F", "C:\\reliability options\\" + name]


def relyhost(t, *args, label="relyhost"):
    exe = os.path.join(t.build, "tests", "e2e", "reliability", "relyhost.exe")
    if not os.path.exists(exe):
        raise pwte2e.Skip("relyhost.exe is not built")
    return t.start(exe, *args, label=label)


def wait_said(t, proc, word, timeout=30):
    """Waits until relyhost printed a line starting with word; returns the lines."""
    def said():
        if not proc.running() and word not in proc.output():
            raise pwte2e.Failure("relyhost ended with %s:\n%s" % (proc.poll(), proc.output()))
        lines = proc.output().splitlines()
        return lines if any(l.startswith(word) for l in lines) else None
    return t.wait_until(said, timeout=timeout, what="relyhost: " + word)


def crash_windows(t):
    """Windows of Wine's crash dialog: a program that faulted shows one."""
    return [w for w in t.probe.windows() if w["title"] == "Program Error" or "winedbg" in w["title"].lower()] + \
        [{"exe": p["exe"]} for p in t.probe.processes(exe="winedbg.exe")]
