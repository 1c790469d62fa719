"""End-to-end test harness: runs the real programs under Wine on a private Xvfb display.

A test script does

    import pwte2e
    with pwte2e.Test() as t:
        ...

and gets a fresh Wine prefix, a display, helpers to run programs, the UI probe, the
simulated printer and screenshots. Everything the test started is ended when the block
is left, also when it fails. See README.md beside this file.

Only the standard library is used, so that the tests run on any machine with Python 3.
"""

import argparse
import fcntl
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

__all__ = ["Test", "Skip", "Failure", "Window", "Process", "Simulator", "IppPrinter"]

# CTest treats this exit code as "skipped" (SKIP_RETURN_CODE in PwtE2E.cmake).
SKIP_EXIT_CODE = 77


class Skip(Exception):
    """Raised by a test that cannot run here (a program it needs is not built yet)."""


class Failure(AssertionError):
    """A check of the harness failed: a window did not appear, a program timed out..."""


# Files of the template prefix that are hard-linked into each test's prefix. Wine 8 saves
# its registry files in place when they have more than one link, and the profile functions
# rewrite win.ini and system.ini in place too, so a linked data file would carry one
# test's changes into the template and into every other test. Program files are never
# written by a test, and they are nearly all of the prefix's 1.3 GB, so they are linked;
# everything else is copied.
_LINKED_SUFFIXES = {
    ".dll", ".exe", ".drv", ".sys", ".nls", ".ocx", ".cpl", ".acm", ".tlb", ".vxd", ".ax",
    ".ds", ".mod", ".com", ".ttf", ".ttc", ".fon", ".msstyles", ".icm", ".tsp", ".mui",
}

_SCREEN = "1280x1024x24"
_SCREEN_SIZE = (1280, 1024)

# Changes with what the template holds besides Wine's own state, so that an old one is
# made again.
_TEMPLATE_REVISION = "desktop-5"
# Wine's own fonts and the Japanese dialog faces in a prefix: one shell function shared
# with the scripts that make prefixes of their own.
_WINE_PREFIX_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts",
                               "wine-prefix.sh")

# Unix locales Wine takes the user's language and code page from, and their sources.
_LOCALES = (("en_US.UTF-8", "en_us.utf8", "en_US"), ("de_DE.UTF-8", "de_de.utf8", "de_DE"),
            ("ja_JP.UTF-8", "ja_jp.utf8", "ja_JP"))
_LANG_LOCALE = {"en": "en_US.UTF-8", "de": "de_DE.UTF-8", "ja": "ja_JP.UTF-8"}


def _die_with_parent():
    """Runs in a child before exec: the child gets SIGTERM when the harness dies, even by
    SIGKILL (CTest past its time limit), so that no display outlives its test."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def _unescape(field):
    """Undoes the probe's escapes (\\\\ \\t \\n \\r \\xHH)."""
    if "\\" not in field:
        return field
    out = []
    raw = field.encode("utf-8")
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            n = chr(raw[i + 1])
            if n == "x" and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 4
                continue
            out.append({"\\": 0x5C, "t": 9, "n": 10, "r": 13}.get(n, raw[i + 1]))
            i += 2
            continue
        out.append(c)
        i += 1
    return bytes(out).decode("utf-8", errors="replace")


def _split(line):
    return [_unescape(f) for f in line.split("\t")]


def _window(line):
    f = _split(line)
    return {"handle": f[0], "class": f[1], "title": f[2], "visible": f[3] == "1", "rect": _rect(f[4]),
            "pid": int(f[5]), "enabled": f[6] == "1", "iconic": f[7] == "1", "owner": f[8],
            "foreground": f[9] == "1"}


def _rect(text):
    left, top, right, bottom = (int(v) for v in text.split(","))
    return (left, top, right, bottom)


class Result:
    """What a finished program left: exit code and its output."""

    def __init__(self, args, returncode, stdout, stderr):
        self.args = args
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return "Result(rc=%r, stdout=%r, stderr=%r)" % (self.returncode, self.stdout[-500:], self.stderr[-500:])


class Process:
    """A program started in the background. Its output goes to a log in the artifacts."""

    def __init__(self, test, label, popen, log_path):
        self.test = test
        self.label = label
        self.popen = popen
        self.log_path = log_path

    @property
    def pid(self):
        """The Unix pid of the Wine process (not the Windows pid the probe reports)."""
        return self.popen.pid

    def poll(self):
        return self.popen.poll()

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout=30):
        """Waits for the end and returns the exit code; fails the test on timeout.

        Wine hands the Windows exit code to Unix, which keeps its low 8 bits."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s still runs after %s s" % (self.label, timeout)) from None

    def kill(self):
        if self.popen.poll() is None:
            self.popen.kill()
            try:
                self.popen.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def output(self):
        try:
            with open(self.log_path, "r", encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""


class Window:
    """A top-level window found by the probe. Control IDs are numbers (resources/pwtres.h)."""

    def __init__(self, probe, handle):
        self.probe = probe
        self.handle = handle

    def __repr__(self):
        return "Window(%s)" % self.handle

    def __eq__(self, other):
        return isinstance(other, Window) and other.handle == self.handle

    def __hash__(self):
        return hash(self.handle)

    def info(self):
        """{'class', 'title', 'visible', 'rect', 'pid' (Windows pid), 'enabled', 'iconic',
        'owner' (handle, "0x0" for none), 'foreground'}, or None once the window is gone."""
        rc, lines = self.probe.call("info", self.handle, allow=(0, 1))
        if rc != 0 or not lines:
            return None
        return _window(lines[0])

    def exists(self):
        return self.info() is not None

    def visible(self):
        i = self.info()
        return bool(i and i["visible"])

    def title(self):
        i = self.info()
        if i is None:
            raise Failure("window %s is gone" % self.handle)
        return i["title"]

    def text(self, control_id=None):
        args = ["text", self.handle] + ([str(control_id)] if control_id is not None else [])
        rc, lines = self.probe.call(*args)
        return lines[0] if lines else ""

    def texts(self):
        """Every child window: list of dicts id, class, text, visible, rect, handle, enabled."""
        rc, lines = self.probe.call("texts", self.handle)
        out = []
        for line in lines:
            f = _split(line)
            out.append({"id": int(f[0]), "class": f[1], "text": f[2], "visible": f[3] == "1", "rect": _rect(f[4]),
                        "handle": f[5], "enabled": f[6] == "1"})
        return out

    def control(self, control_id):
        """The child with this ID as a dict (see texts), or None."""
        for c in self.texts():
            if c["id"] == control_id:
                return c
        return None

    def wait_text(self, control_id, equals=None, contains=None, differs=None, timeout=10):
        """Waits until the control's text matches; returns it. Fails with the last text seen."""
        args = ["wait-text", self.handle, str(control_id), "--timeout-ms", str(int(timeout * 1000))]
        if equals is not None:
            args += ["--equals", equals]
        if contains is not None:
            args += ["--contains", contains]
        if differs is not None:
            args += ["--not", differs]
        rc, lines = self.probe.call(*args, allow=(0, 1))
        text = lines[0] if lines else ""
        if rc != 0:
            raise Failure("control %s of %s: text %r after %s s (wanted equals=%r contains=%r not=%r)" % (
                control_id, self.handle, text, timeout, equals, contains, differs))
        return text

    def click(self, control_id, wm_command=False, force=False):
        """Presses a button as a person would; a disabled or hidden one fails the test."""
        args = ["click", self.handle, str(control_id)]
        if wm_command:
            args.append("--wm-command")
        if force:
            args.append("--force")
        self.probe.call(*args)

    def command(self, command_id):
        """Posts WM_COMMAND for a menu or accelerator command that no control carries."""
        self.probe.call("click", self.handle, str(command_id), "--wm-command", "--force")

    def close(self):
        self.probe.call("close", self.handle)

    def sysmenu(self, command):
        self.probe.call("sysmenu", self.handle, str(command))

    def key(self, vk):
        self.probe.call("key", self.handle, str(vk))

    def settext(self, control_id, text):
        self.probe.call("settext", self.handle, str(control_id), text)

    def send(self, control_id, msg, wparam=0, lparam=0):
        """SendMessage with numeric parameters; control_id None for the window itself."""
        rc, lines = self.probe.call("send", self.handle, "-" if control_id is None else str(control_id),
                                    str(msg), str(wparam), str(lparam))
        return int(lines[0])

    def post(self, control_id, msg, wparam=0, lparam=0):
        self.probe.call("post", self.handle, "-" if control_id is None else str(control_id),
                        str(msg), str(wparam), str(lparam))

    def items(self, control_id):
        """Items of a list box, combo box or (32-bit) list view, as dicts: text, selected,
        and for list views state (state image: 1 unchecked, 2 checked, 0 none) and columns
        (the texts of every column, the first one included)."""
        rc, lines = self.probe.call("items", self.handle, str(control_id))
        out = []
        for line in lines:
            f = _split(line)
            item = {"text": f[2], "selected": f[1] == "1", "state": None, "columns": [f[2]]}
            if len(f) > 3:
                item["state"] = int(f[3])
                item["columns"] = [f[2]] + f[4:]
            out.append(item)
        return out

    def rect(self, control_id=None):
        """(left, top, right, bottom) on the screen."""
        args = ["rect", self.handle] + ([str(control_id)] if control_id is not None else [])
        rc, lines = self.probe.call(*args)
        v = [int(x) for x in lines[0].split("\t")]
        return tuple(v[:4])

    def client(self, control_id=None):
        """(x, y, width, height) of the client area on the screen."""
        args = ["rect", self.handle] + ([str(control_id)] if control_id is not None else [])
        rc, lines = self.probe.call(*args)
        v = [int(x) for x in lines[0].split("\t")]
        return tuple(v[4:8])

    def answers(self, timeout=1.0):
        """True when the window's thread answers a message within the timeout."""
        rc, _ = self.probe.call("ping", self.handle, "--timeout-ms", str(int(timeout * 1000)), allow=(0, 1))
        return rc == 0

    def wait(self, state, timeout=10, control_id=None):
        """Waits for 'visible', 'hidden', 'enabled', 'disabled' or 'gone'; fails on timeout."""
        args = ["wait", self.handle, state, "--timeout-ms", str(int(timeout * 1000))]
        if control_id is not None:
            args += ["--id", str(control_id)]
        rc, _ = self.probe.call(*args, allow=(0, 1))
        if rc != 0:
            what = self.handle if control_id is None else "control %s of %s" % (control_id, self.handle)
            raise Failure("%s not %s after %s s" % (what, state, timeout))

    def wait_gone(self, timeout=10):
        self.wait("gone", timeout)


class Probe:
    """pwtprobe.exe run in the test's prefix. Every call is one short Wine process."""

    def __init__(self, test):
        self.test = test
        self.exe = os.path.join(test.bin, "pwtprobe.exe")

    def call(self, *args, allow=(0,), timeout=60):
        """Runs one probe command; returns (exit code, output lines). Other exit codes fail."""
        if not os.path.exists(self.exe):
            raise Failure("pwtprobe.exe is not built")
        cmd = ["wine", self.exe] + [str(a) for a in args]
        try:
            rc, out, err = _run_captured(cmd, self.test.env(), timeout, self.test.drive_c)
        except subprocess.TimeoutExpired:
            raise Failure("pwtprobe %s did not end in %s s" % (" ".join(cmd[2:]), timeout)) from None
        if rc not in allow:
            raise Failure("pwtprobe %s: exit %d: %s" % (" ".join(str(a) for a in args), rc,
                                                        err.decode("utf-8", "replace").strip()))
        lines = [l for l in out.decode("utf-8", "replace").split("\n") if l != ""]
        if args and args[0] in ("text", "wait-text"):
            lines = [_unescape(l) for l in lines] or [""]
        return rc, lines

    def windows(self, **filters):
        """Top-level windows as dicts, as Window.info() gives them. Filters as for find."""
        rc, lines = self.call("list", *self._filter_args(filters))
        return [_window(line) for line in lines]

    def foreground(self):
        """The foreground window as a Window, or None."""
        rc, lines = self.call("foreground", allow=(0, 1))
        return Window(self, _window(lines[0])["handle"]) if rc == 0 and lines else None

    def find(self, title=None, cls=None, title_contains=None, exe=None, pid=None, visible=False, hidden=False,
             timeout=10, required=True):
        """Waits for a top-level window; returns a Window, or None when required is False."""
        args = ["find"] + self._filter_args(dict(title=title, cls=cls, title_contains=title_contains, exe=exe,
                                                  pid=pid, visible=visible, hidden=hidden))
        args += ["--timeout-ms", str(int(timeout * 1000))]
        rc, lines = self.call(*args, allow=(0, 1), timeout=timeout + 60)
        if rc == 0 and lines:
            return Window(self, lines[0])
        if required:
            seen = "\n  ".join("%s %r %r visible=%s" % (w["handle"], w["class"], w["title"], w["visible"])
                               for w in self.windows())
            raise Failure("no window title=%r class=%r title_contains=%r exe=%r after %s s; windows:\n  %s" % (
                title, cls, title_contains, exe, timeout, seen))
        return None

    def absent(self, title=None, cls=None, title_contains=None, exe=None, visible=False):
        """True when no such window exists now."""
        return self.find(title=title, cls=cls, title_contains=title_contains, exe=exe, visible=visible,
                         timeout=0, required=False) is None

    def mouse(self, x, y, button="left"):
        """A click of the mouse at a point of the screen: "left", "right" or "double"."""
        self.call("mouse", int(x), int(y), button)

    def processes(self, exe=None):
        """Windows processes of the prefix: list of dicts pid, parent, threads, exe."""
        rc, lines = self.call("ps", *(["--exe", exe] if exe else []), allow=(0, 1))
        out = []
        for line in lines:
            f = _split(line)
            out.append({"pid": int(f[0]), "parent": int(f[1]), "threads": int(f[2]), "exe": f[3]})
        return out

    def procinfo(self, pid):
        """handles, working_set, peak_working_set, private_bytes, gdi_objects, user_objects;
        None where the system does not tell (Wine keeps no GDI and USER object counts)."""
        rc, lines = self.call("procinfo", str(pid))
        return {k: (int(v) if int(v) >= 0 else None) for k, v in (l.split("\t") for l in lines)}

    @staticmethod
    def _filter_args(f):
        args = []
        if f.get("title") is not None:
            args += ["--title", f["title"]]
        if f.get("title_contains") is not None:
            args += ["--title-contains", f["title_contains"]]
        if f.get("cls") is not None:
            args += ["--class", f["cls"]]
        if f.get("exe") is not None:
            args += ["--exe", f["exe"]]
        if f.get("pid") is not None:
            args += ["--pid", str(f["pid"])]
        if f.get("visible"):
            args.append("--visible")
        if f.get("hidden"):
            args.append("--hidden")
        return args


class Simulator:
    """printersim.exe, running in the test's prefix on ports it picked itself."""

    def __init__(self, test, process, tcp_port, snmp_port, control_port, log_path):
        self.test = test
        self.process = process
        self.tcp_port = tcp_port
        self.snmp_port = snmp_port
        self.control_port = control_port
        self.log_path = log_path

    @property
    def endpoint(self):
        return "127.0.0.1:%d" % self.tcp_port

    def control(self, line, timeout=10):
        """Sends one command line to the control port; returns the lines of the answer
        before its closing "ok". An "error: ..." answer fails the test."""
        with socket.create_connection(("127.0.0.1", self.control_port), timeout=timeout) as s:
            # bytes go as they are: a host name in the code page of the printer's users
            s.sendall((line if isinstance(line, bytes) else line.encode("utf-8")) + b"\n")
            data = b""
            while True:
                lines = data.decode("utf-8", "replace").split("\n")
                done = [l for l in lines[:-1] if l == "ok" or l.startswith("error:")]
                if done:
                    break
                chunk = s.recv(65536)
                if not chunk:
                    raise Failure("printersim closed the control connection after %r" % data)
                data += chunk
        lines = data.decode("utf-8", "replace").split("\n")
        end = next(i for i, l in enumerate(lines) if l == "ok" or l.startswith("error:"))
        if lines[end].startswith("error:"):
            raise Failure("printersim %r: %s" % (line, lines[end]))
        return lines[:end]

    def set(self, **values):
        """set NAME=VALUE ... on the running simulator."""
        self.control("set " + " ".join("%s=%s" % kv for kv in values.items()))

    def fault(self, mode):
        """drop, hang, malformed, "model NAME" or none."""
        self.control("fault " + mode)

    def commands(self):
        """What the simulator logged of the commands it received, from its control port."""
        return self.control("log")

    def log(self):
        """Lines of the simulator's log file."""
        try:
            with open(self.log_path, "r", encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []


class SnmpAgent:
    """net-snmp's snmpd on a loopback UDP port of the test's own, with a config file of the
    test's own: every object an "override -rw" line, the agent's host-resources modules
    left out (only the modules named in _SNMPD_MODULES start), so the machine's real
    devices never mix in. Never the system's agent."""

    def __init__(self, test, port, community, objects, label):
        self.test = test
        self.port = port
        self.community = community
        self.label = label
        self.process = None
        self.config = test.artifact("%s.conf" % label)
        self.objects = dict(objects)
        self.start()

    @property
    def endpoint(self):
        """snmp://127.0.0.1:PORT, the community left to the setting (or public)."""
        return "snmp://127.0.0.1:%d" % self.port

    def _write_config(self):
        lines = ["agentaddress udp:127.0.0.1:%d" % self.port,
                 "rwcommunity %s 127.0.0.1" % self.community]
        for oid, (kind, value) in sorted(self.objects.items(), key=lambda kv: [int(x) for x in kv[0].split(".")]):
            if kind == "octet_str":
                value = '"%s"' % value.replace('"', '')
            elif kind == "hex":
                kind, value = "octet_str", "0x" + str(value).replace(" ", "")
            lines.append("override -rw %s %s %s" % (oid, kind, value))
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")

    def start(self):
        """Starts the agent (again, on the same port) and waits until it answers."""
        if self.process is not None and self.process.running():
            return
        self._write_config()
        log_path = self.test.artifact("%s-%d.log" % (self.label, len(self.test._processes)))
        log = open(log_path, "wb")
        popen = subprocess.Popen(["snmpd", "-f", "-C", "-c", self.config, "-Lf", log_path + ".agent",
                                  "-p", self.test.artifact("%s.pid" % self.label), "-I", _SNMPD_MODULES],
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 preexec_fn=_die_with_parent)
        log.close()
        self.process = Process(self.test, self.label, popen, log_path)
        self.test._processes.append(self.process)
        first = next(iter(sorted(self.objects)), "1.3.6.1.2.1.25.3.2.1.2.1")
        self.test.wait_until(lambda: self._answers(first), timeout=20, what="snmpd answering")

    def stop(self):
        """Ends the agent: the printer is gone."""
        if self.process is not None:
            self.process.kill()

    def _answers(self, oid):
        if not self.process.running():
            raise Failure("snmpd ended with %s:\n%s" % (self.process.poll(), self.process.output()))
        r = subprocess.run(["snmpget", "-v2c", "-c", self.community, "-t", "0.5", "-r", "0", "-On", "-Oq",
                            "127.0.0.1:%d" % self.port, oid], capture_output=True, timeout=10)
        return r.returncode == 0

    def set(self, oid, kind, value):
        """Changes one object while the agent runs (types as in override: integer,
        octet_str, object_id; hex for an octet string given as hex digits); the next
        start keeps the new value."""
        types = {"integer": "i", "octet_str": "s", "object_id": "o", "hex": "x"}
        r = subprocess.run(["snmpset", "-v2c", "-c", self.community, "-t", "1", "-r", "1", "-On",
                            "127.0.0.1:%d" % self.port, oid, types[kind], str(value)], capture_output=True,
                           timeout=10)
        if r.returncode != 0:
            raise Failure("snmpset %s %s %s: %s" % (oid, kind, value, r.stderr.decode("utf-8", "replace")))
        self.objects[oid] = (kind, value)


# Objects of the standard MIBs, for SnmpAgent.
MIB_DEVICE = "1.3.6.1.2.1.25.3.2.1"     # hrDeviceEntry
MIB_PRINTER = "1.3.6.1.2.1.25.3.5.1"    # hrPrinterEntry
MIB_SUPPLIES = "1.3.6.1.2.1.43.11.1.1"  # prtMarkerSuppliesEntry
MIB_INPUT = "1.3.6.1.2.1.43.8.2.1"      # prtInputEntry
MIB_ALERT = "1.3.6.1.2.1.43.18.1.1"     # prtAlertEntry


# A line of the monitor's trace log for each status its polling thread fetches.
_POLL_MARK = re.compile(r"CStatusThread::GetStatus\r?$", re.M)


def polls_in_trace(text):
    """Statuses fetched from the printer, as the monitor's trace log tells. The window
    itself hears only of the ones that may change what it does."""
    return len(_POLL_MARK.findall(text))


def printer_mib_objects(description):
    """A ready printer at hrDeviceIndex 1 whose hrDeviceDescr is `description` ("MAKER
    MODEL"): toner at 80 %, a drum unit at 12000 of 20000 pages, a waste toner box (no
    toner), one tray of A4 half full, and one alert row that is an event (powered up),
    no state of the printer."""
    D, P, S, I, A = MIB_DEVICE, MIB_PRINTER, MIB_SUPPLIES, MIB_INPUT, MIB_ALERT
    return {
        D + ".2.1": ("object_id", "1.3.6.1.2.1.25.3.1.5"),  # hrDevicePrinter
        D + ".3.1": ("octet_str", description),
        D + ".5.1": ("integer", 2),  # running
        P + ".1.1": ("integer", 3),  # idle
        P + ".2.1": ("hex", "00"),   # no error bits
        S + ".4.1.1": ("integer", 3), S + ".5.1.1": ("integer", 3), S + ".6.1.1": ("octet_str", "Black Toner"),
        S + ".8.1.1": ("integer", 100), S + ".9.1.1": ("integer", 80),
        S + ".4.1.2": ("integer", 3), S + ".5.1.2": ("integer", 9), S + ".6.1.2": ("octet_str", "Drum Unit"),
        S + ".8.1.2": ("integer", 20000), S + ".9.1.2": ("integer", 12000),
        S + ".4.1.3": ("integer", 4), S + ".5.1.3": ("integer", 4), S + ".6.1.3": ("octet_str", "Waste Toner"),
        S + ".8.1.3": ("integer", 100), S + ".9.1.3": ("integer", 10),
        I + ".2.1.1": ("integer", 3), I + ".3.1.1": ("integer", 4), I + ".4.1.1": ("integer", 297000),
        I + ".5.1.1": ("integer", 210000), I + ".9.1.1": ("integer", 250), I + ".10.1.1": ("integer", 125),
        I + ".12.1.1": ("octet_str", "A4"),
        A + ".2.1.1": ("integer", 5), A + ".4.1.1": ("integer", 5), A + ".7.1.1": ("integer", 503),
    }


# The agent's own modules that serve nothing of the machine: the overrides and access
# control. Everything else, the host-resources tables above all, stays off.
_SNMPD_MODULES = "override,vacm_conf,vacm_context,usmConf,usmUser,snmpEngine,snmp_mib"


class Relay:
    """A TCP relay on a free loopback port in front of a printer's port: every connection is
    passed on, and the moment each chunk of the printer's answers is handed on is kept
    (`replies`, Unix time). hold: seconds each such chunk is held back first, in order, for
    a printer that answers slowly."""

    def __init__(self, target_port, hold=0):
        self.target = ("127.0.0.1", target_port)
        self.hold = hold
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.replies = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            try:
                printer = socket.create_connection(self.target, timeout=5)
            except OSError:
                client.close()
                continue
            printer.settimeout(None)
            for s in (client, printer):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self._pipe, args=(client, printer, False), daemon=True).start()
            threading.Thread(target=self._pipe, args=(printer, client, True), daemon=True).start()

    def _pipe(self, source, sink, from_printer):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if from_printer and self.hold:
                    time.sleep(self.hold)
                sink.sendall(data)
                if from_printer:
                    with self.lock:
                        self.replies.append(time.time())
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def replies_since(self, moment):
        with self.lock:
            return [r for r in self.replies if r > moment]

    def last_reply(self):
        with self.lock:
            return self.replies[-1] if self.replies else None

    def delivered(self):
        """How many chunks of answers were handed on so far."""
        with self.lock:
            return len(self.replies)

    def close(self):
        self.server.close()


class IppPrinter:
    """CUPS's ippeveprinter on a port of its own: an IPP Everywhere printer written by
    others, for the library's IPP link. Levels and trays change through its web forms."""

    def __init__(self, test, model, make, port, command, spool, options=()):
        self.test = test
        self.model = model
        self.make = make
        self.port = port
        self.command = command
        self.spool = spool
        self.options = list(options)
        self.process = None
        self.started = 0

    @property
    def endpoint(self):
        return "ipp://127.0.0.1:%d/ipp/print" % self.port

    def start(self):
        self.started += 1
        args = ["ippeveprinter", "-p", str(self.port), "-M", self.make, "-m", self.model, "-d", self.spool,
                "-f", "application/pdf"]
        if self.command:
            args += ["-c", self.command]
        args += self.options
        args.append("%s %d" % (self.model, self.port))
        log = open(self.test.artifact("ippeveprinter-%d-%d.log" % (self.port, self.started)), "wb")
        popen = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 preexec_fn=_die_with_parent)
        log.close()
        self.process = Process(self.test, "ippeveprinter", popen, log.name)
        self.test._processes.append(self.process)

        def answers():
            if not self.process.running():
                raise Failure("ippeveprinter ended with %s:\n%s" % (self.process.poll(), self.process.output()))
            return self.ipptool("get-printer-attributes.test", check=False).returncode == 0

        self.test.wait_until(answers, timeout=30, what="ippeveprinter answering")
        return self

    def stop(self):
        if self.process:
            self.process.kill()

    def ipptool(self, test_file, *args, check=True):
        """ipptool -tv against the printer; a test file of CUPS's set or a path."""
        r = subprocess.run(["ipptool", "-T", "5", "-tv"] + [str(a) for a in args] + [self.endpoint, test_file],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        result = Result(["ipptool", test_file], r.returncode, r.stdout, r.stderr)
        if check and r.returncode != 0:
            raise Failure("ipptool %s failed: %s" % (test_file, result))
        return result

    def attribute(self, name):
        """The value text ipptool prints for a printer attribute, or None."""
        for line in self.ipptool("get-printer-attributes.test").stdout.splitlines():
            line = line.strip()
            if line.startswith(name + " ("):
                return line.split(" = ", 1)[1] if " = " in line else ""
        return None

    def _form(self, page, fields):
        import urllib.request
        query = "&".join("%s=%s" % (k, v) for k, v in fields.items())
        url = "http://127.0.0.1:%d/%s?%s" % (self.port, page, query)
        with urllib.request.urlopen(url, timeout=10) as r:
            if r.status != 200:
                raise Failure("ippeveprinter %s: HTTP %s" % (url, r.status))
            r.read()

    def supplies(self, waste, toner):
        """The /supplies form: waste toner box (how full) and black toner, in percent."""
        self._form("supplies", {"supply0": waste, "supply1": toner})

    def media(self, level, size="na_letter_8.5x11in", kind="stationery"):
        """The /media form for the main tray (sheets of its 250); the other trays keep none."""
        self._form("media", {"size1": size, "type1": kind, "level1": level})

    def submit(self, path, user="e2e"):
        """A print job from this (Linux) side; returns its job ID."""
        r = self.ipptool("print-job.test", "-f", path, "-d", "user=%s" % user)
        for line in r.stdout.splitlines():
            line = line.strip()
            if line.startswith("job-id (integer) = "):
                return int(line.split(" = ", 1)[1])
        raise Failure("no job-id in %s" % r)

    def job_states(self):
        """{job ID: job-state keyword} of every job the printer knows."""
        test = os.path.join(self.spool, "all-jobs.test")
        with open(test, "w") as f:
            f.write("{\nOPERATION Get-Jobs\nGROUP operation-attributes-tag\n"
                    "ATTR charset attributes-charset utf-8\nATTR language attributes-natural-language en\n"
                    "ATTR uri printer-uri $uri\nATTR keyword which-jobs all\n"
                    "ATTR keyword requested-attributes job-id,job-state\nSTATUS successful-ok\n}\n")
        r = self.ipptool(test)
        states, job = {}, None
        for line in r.stdout.splitlines():
            line = line.strip()
            if line.startswith("job-id (integer) = "):
                job = int(line.split(" = ", 1)[1])
            elif line.startswith("job-state (enum) = ") and job is not None:
                states[job] = line.split(" = ", 1)[1]
        return states


def colour_laser_announcement(black=80, cyan=55, magenta=60, yellow=70, waste_room=40, drum=45000, alerts=()):
    """The "ATTR:" lines an ippeveprinter print command (-c) writes to its standard error
    to become a colour laser: printer-supply with its descriptions (a waste toner box whose
    level is the room left in it, four toners, a drum counted in impressions of 60000)
    and printer-alert rows, e.g. "code=markerTonerAlmostEmpty;group=markerSupplies;
    groupindex=4;" (the supply's index: 1 waste box, 2 black, 3 cyan, 4 magenta, 5 yellow,
    6 drum)."""
    def line(index, cls, kind, level, colorant, maxcapacity=100, unit="percent"):
        return ("index=%d;class=%s;type=%s;unit=%s;maxcapacity=%d;level=%d;colorantname=%s;" %
                (index, cls, kind, unit, maxcapacity, level, colorant))

    consumed = "supplyThatIsConsumed"
    supplies = [line(1, "receptacleThatIsFilled", "wasteToner", waste_room, "unknown"),
                line(2, consumed, "toner", black, "black"), line(3, consumed, "toner", cyan, "cyan"),
                line(4, consumed, "toner", magenta, "magenta"), line(5, consumed, "toner", yellow, "yellow"),
                line(6, consumed, "opc", drum, "unknown", maxcapacity=60000, unit="impressions")]
    text = "ATTR: printer-supply=%s\n" % ",".join("'%s'" % l for l in supplies)
    text += ("ATTR: printer-supply-description='Waste Toner Box','Black Toner','Cyan Toner','Magenta Toner',"
             "'Yellow Toner','Drum Unit'\n")
    # An empty list cannot be written: a row that is no alert of a supply stands for none.
    rows = list(alerts) or ["code=other;group=generalPrinter;groupindex=1;"]
    text += "ATTR: printer-alert=%s\n" % ",".join("'%s'" % a for a in rows)
    return text


_DAEMON_PIDS = "system-daemons.pids"


def _system_daemons(lock_dir):
    """The system D-Bus and Avahi daemons that ippeveprinter needs, started once per run.

    Only root can start them; without root, or without the programs, the test is skipped
    with the reason. The PIDs of what this harness started are kept in lock_dir, and the
    test command ends them when the run ends."""
    if os.geteuid() != 0:
        raise Skip("ippeveprinter needs a system D-Bus and an Avahi daemon, which only root can start")
    missing = [p for p in ("ippeveprinter", "ipptool", "dbus-daemon", "avahi-daemon") if not shutil.which(p)]
    if missing:
        raise Skip("%s not installed: run bash scripts/install-deps.sh" % ", ".join(missing))
    os.makedirs(lock_dir, exist_ok=True)
    with open(os.path.join(lock_dir, "system-daemons.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        started = []

        def bus_answers():
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as c:
                    c.connect("/run/dbus/system_bus_socket")
                return True
            except OSError:
                return False

        if not bus_answers():
            # A socket or pid file of an earlier bus makes the new one refuse to start.
            for stale in ("/run/dbus/system_bus_socket", "/run/dbus/pid"):
                if os.path.exists(stale):
                    os.remove(stale)
            os.makedirs("/run/dbus", exist_ok=True)
            r = subprocess.run(["dbus-daemon", "--system", "--fork", "--print-pid"], capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=30)
            if r.returncode != 0:
                raise Failure("dbus-daemon --system: %s" % r.stderr)
            started.append(r.stdout.split()[0])
        if subprocess.run(["avahi-daemon", "--check"], stdin=subprocess.DEVNULL).returncode != 0:
            r = subprocess.run(["avahi-daemon", "-D", "--no-drop-root"], capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=30)
            if r.returncode != 0:
                raise Failure("avahi-daemon -D: %s" % r.stderr)
            try:
                with open("/run/avahi-daemon/pid") as f:
                    started.append(f.read().strip())
            except OSError:
                pass
        if started:
            with open(os.path.join(lock_dir, _DAEMON_PIDS), "a") as f:
                f.write("".join("%s\n" % pid for pid in started))


def _free_port(kind, lock_dir, held):
    """A port that nobody listens on, reserved against other tests of this build by a lock."""
    sock_type = socket.SOCK_STREAM if kind == "tcp" else socket.SOCK_DGRAM
    for _ in range(50):
        with socket.socket(socket.AF_INET, sock_type) as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        lock = open(os.path.join(lock_dir, "%s-%d.lock" % (kind, port)), "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        held.append(lock)
        return port
    raise Failure("no free %s port" % kind)


def _run_captured(cmd, env, timeout, cwd):
    """Runs cmd to its end and returns (exit code, stdout bytes, stderr bytes).

    The output goes to files, not pipes: a Windows program's children (the prefix's
    services that its first program starts, or a program it launches) inherit the
    handles, and a pipe would not reach its end before they do. Raises TimeoutExpired."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                             preexec_fn=_die_with_parent)
        try:
            rc = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            raise
        out.seek(0)
        err.seek(0)
        return rc, out.read(), err.read()


def _copy_prefix(template, target):
    """Hard links the program files of the template, copies everything else (see above)."""
    for root, dirs, files in os.walk(template):
        rel = os.path.relpath(root, template)
        dest_root = os.path.join(target, rel) if rel != "." else target
        os.makedirs(dest_root, exist_ok=True)
        for d in list(dirs):
            src = os.path.join(root, d)
            if os.path.islink(src):
                os.symlink(os.readlink(src), os.path.join(dest_root, d))
                dirs.remove(d)
        for name in files:
            if rel == "." and name == "wineserver":
                # Debian's Wine records here where the prefix's server listens; a copy
                # would send the new prefix's programs to the template's server.
                continue
            src = os.path.join(root, name)
            dst = os.path.join(dest_root, name)
            if os.path.islink(src):
                os.symlink(os.readlink(src), dst)
            elif os.path.splitext(name)[1].lower() in _LINKED_SUFFIXES:
                os.link(src, dst)
            else:
                shutil.copy2(src, dst)


def _reg_file_set(path, key, name, number):
    """Sets a REG_DWORD in a registry file of a prefix whose server is not running; key is
    written as in the file (backslashes doubled)."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.readlines()
    line = '"%s"=dword:%08x\n' % (name, number)
    header = "[%s]" % key
    for i, l in enumerate(lines):
        if l.lower().startswith(header.lower() + " ") or l.strip().lower() == header.lower():
            j = i + 1
            while j < len(lines) and lines[j].strip() and not lines[j].startswith("["):
                if lines[j].lower().startswith('"%s"=' % name.lower()):
                    lines[j] = line
                    break
                j += 1
            else:
                lines.insert(j, line)
            break
    else:
        lines += ["\n", "%s %d\n" % (header, int(time.time())), line]
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.writelines(lines)


class Test:
    """One end-to-end test: prefix, display, programs, probe, screenshots, cleanup.

    name, build: from the command line that PwtE2E.cmake writes (--name, --build).
    keep: keep the prefix afterwards (also PWT_E2E_KEEP=1, or PWT_E2E_KEEP=failed).
    lang: 'en', 'de' or 'ja'; Wine takes the user's language and code page from LANG
    (ja_JP.UTF-8: code page 932, a double-byte system).
    desktop: run the programs in a Wine virtual desktop, which draws window frames and
    captions (without a window manager there are none) so screenshots look as on Windows.
    dpi: the prefix's screen resolution (LogPixels), e.g. 144 for 150 %; 96 when not given.
    """

    def __init__(self, name=None, build=None, keep=None, lang="en", desktop=True, dpi=None):
        parser = argparse.ArgumentParser()
        parser.add_argument("--build", default=os.environ.get("PWT_BUILD"))
        parser.add_argument("--name", default=os.environ.get("PWT_E2E_NAME"))
        parser.add_argument("--keep", action="store_true")
        args, _ = parser.parse_known_args()
        self.name = name or args.name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
        build = build or args.build
        if not build:
            raise SystemExit("pwte2e: no build folder (--build or PWT_BUILD)")
        self.build = os.path.abspath(build)
        keep_env = os.environ.get("PWT_E2E_KEEP", "")
        self.keep = keep if keep is not None else (args.keep or keep_env == "1")
        self.keep_failed = keep_env == "failed"
        self.lang = lang
        self.desktop = desktop
        self.dpi = dpi
        self.bin = os.path.join(self.build, "bin")
        self.artifacts = os.path.join(self.build, "artifacts")
        self.wine_root = os.path.join(self.build, "wine")
        self.template = os.path.join(self.wine_root, "template")
        self.prefix = os.path.join(self.wine_root, "e2e-" + self.name)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.display = None
        self.probe = Probe(self)
        self._xvfb = None
        self._processes = []
        self._port_locks = []
        self._started = False
        self._old_handlers = {}
        self._locpath = None
        self._locales = set()

    # --- life cycle ---------------------------------------------------------------------

    def __enter__(self):
        self._arm_deadline()
        try:
            os.makedirs(self.artifacts, exist_ok=True)
            os.makedirs(self.wine_root, exist_ok=True)
            self._start_display()
            self._ensure_locales()
            self._ensure_template()
            self._make_prefix()
            self._started = True
        except Skip as e:
            self._cleanup(failed=False)
            self._skip(e)
        except BaseException:
            self._cleanup(failed=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None and not issubclass(exc_type, Skip) and not (
            issubclass(exc_type, SystemExit) and exc.code in (None, 0))
        if failed and self._started:
            # Neither may hide the real failure.
            try:
                self.screenshot("failure")
            except Exception as e:
                print("pwte2e: no failure screenshot: %s" % e, file=sys.stderr)
            try:
                self._dump_windows(self.artifact("failure-windows.txt"))
            except Exception as e:
                print("pwte2e: no window list: %s" % e, file=sys.stderr)
        self._cleanup(failed)
        if exc_type is not None and issubclass(exc_type, Skip):
            self._skip(exc)
        return False

    @staticmethod
    def _skip(exc):
        print("SKIPPED: %s" % exc)
        sys.stdout.flush()
        sys.stderr.flush()
        os._exit(SKIP_EXIT_CODE)

    def _dump_windows(self, path):
        """Every top-level window, and the controls of the visible ones, for the post-mortem."""
        with open(path, "w", encoding="utf-8") as f:
            for w in self.probe.windows():
                f.write("%(handle)s\t%(class)r\t%(title)r\tvisible=%(visible)s\trect=%(rect)s\tpid=%(pid)s\n" % w)
                if w["visible"]:
                    for c in Window(self.probe, w["handle"]).texts():
                        f.write("    %(id)s\t%(class)r\t%(text)r\tvisible=%(visible)s\tenabled=%(enabled)s\n" % c)

    def _arm_deadline(self):
        # CTest kills a test at its TIMEOUT without a chance to clean up; end a little
        # earlier so that the Wine server, Xvfb and the simulator go with the test.
        def on_alarm(signum, frame):
            raise Failure("the test ran into its time limit")

        def on_term(signum, frame):
            raise SystemExit(128 + signum)

        limit = int(os.environ.get("PWT_E2E_TIMEOUT", "0") or 0)
        if limit > 0:
            self._old_handlers[signal.SIGALRM] = signal.signal(signal.SIGALRM, on_alarm)
            signal.alarm(max(limit - max(10, limit // 10), limit // 2, 1))
        for s in (signal.SIGTERM, signal.SIGINT):
            self._old_handlers[s] = signal.signal(s, on_term)

    def _cleanup(self, failed):
        signal.alarm(0)
        for p in reversed(self._processes):
            try:
                p.kill()
            except Exception:
                pass
        if os.path.isdir(self.prefix):
            self._wineserver("-k")
            self._wineserver("-w")
        if self._xvfb is not None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
            self._xvfb = None
        for lock in self._port_locks:
            lock.close()
        self._port_locks = []
        keep = self.keep or (failed and self.keep_failed)
        if keep:
            print("pwte2e: prefix kept in %s" % self.prefix, file=sys.stderr)
        elif os.path.isdir(self.prefix):
            shutil.rmtree(self.prefix, ignore_errors=True)
        for s, h in self._old_handlers.items():
            signal.signal(s, h)
        self._old_handlers = {}

    def _start_display(self):
        # Xvfb picks the display number itself and tells it through -displayfd, which
        # leaves no race between tests that start at the same moment.
        read_fd, write_fd = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", _SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_fd)
        data = b""
        deadline = time.time() + 20
        while not data.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 32)
            if not chunk:
                break
            data += chunk
        os.close(read_fd)
        if not data.strip().isdigit():
            raise Failure("Xvfb did not start")
        self.display = ":" + data.decode().strip()

    def env(self, extra=None):
        """The environment of every Wine process of this test."""
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display or "",
            "LANG": _LANG_LOCALE[self.lang] if self.lang != "en" else (
                "en_US.UTF-8" if "en_US.UTF-8" in self._locales else "C.UTF-8"),
        })
        for name in ("LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        if self._locpath:
            env["LOCPATH"] = self._locpath
        if extra:
            env.update(extra)
        return env

    def _wineserver(self, flag, prefix=None):
        env = self.env({"WINEPREFIX": prefix or self.prefix})
        try:
            subprocess.run(["wineserver", flag], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        except subprocess.TimeoutExpired:
            pass

    def _ensure_locales(self):
        """Wine takes the user's language and the charset of command lines and file names
        from the Unix locale; without it installed, arguments lose every non-ASCII letter
        and the user is never German. Missing locales are built into the build tree;
        where they cannot be, English runs under C.UTF-8 and a German test is skipped."""
        have = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL).stdout.decode().lower().split()
        self._locales = {n for n, key, _ in _LOCALES if key in have}
        if len(self._locales) < len(_LOCALES):
            locpath = os.path.join(self.wine_root, "locale")
            built = set()
            with open(os.path.join(self.wine_root, "locale.lock"), "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                for name, _, source in _LOCALES:
                    target = os.path.join(locpath, name)
                    if not os.path.isdir(target):
                        os.makedirs(locpath, exist_ok=True)
                        shutil.rmtree(target + ".tmp", ignore_errors=True)
                        p = subprocess.run(["localedef", "-i", source, "-f", "UTF-8", target + ".tmp"],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                        if p.returncode in (0, 1) and os.path.isdir(target + ".tmp"):
                            os.rename(target + ".tmp", target)
                        else:
                            print("pwte2e: cannot build the locale %s: %s" % (name, p.stdout.decode()[-300:]),
                                  file=sys.stderr)
                    if os.path.isdir(target):
                        built.add(name)
            if built:
                # LOCPATH replaces the system's locales, so it is used only when it has all.
                if len(built) == len(_LOCALES):
                    self._locpath = locpath
                    self._locales = built
        if self.lang != "en" and _LANG_LOCALE[self.lang] not in self._locales:
            raise Skip("no %s locale for this user (the locales package is missing)" % _LANG_LOCALE[self.lang])

    def _ensure_template(self):
        """Initialises <build>/wine/template once; parallel tests wait on the lock."""
        version = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 stdin=subprocess.DEVNULL).stdout.decode().strip() + " " + _TEMPLATE_REVISION
        marker = os.path.join(self.template, ".pwt-template")
        with open(os.path.join(self.wine_root, "template.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                with open(marker) as f:
                    if f.read().strip() == version:
                        return
            except OSError:
                pass
            self._wineserver("-k", self.template)
            shutil.rmtree(self.template, ignore_errors=True)
            os.makedirs(self.template)
            env = self.env({"WINEPREFIX": self.template})
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300, check=True)
            subprocess.run(["bash", "-c", 'source "$1" && pwt_wine_fonts', "bash", _WINE_PREFIX_SH], env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120, check=True)
            # One virtual desktop the size of the screen for every program of the prefix. The
            # template is shared by every test, so it always has one, whichever test made it;
            # a test without a desktop takes it out of its own copy (_make_prefix).
            for args in (["HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", "Default"],
                         ["HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d", "1280x1024"]):
                subprocess.run(["wine", "reg", "add"] + args + ["/f"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
            # The registry reaches its files only when the server ends.
            self._wineserver("-w", self.template)
            with open(marker, "w") as f:
                f.write(version + "\n")

    def _make_prefix(self):
        if os.path.isdir(self.prefix):
            # Left by a run that was killed.
            self._wineserver("-k")
            shutil.rmtree(self.prefix)
        _copy_prefix(self.template, self.prefix)
        os.remove(os.path.join(self.prefix, ".pwt-template"))
        if self.dpi:
            # Read by every Wine process when it starts, the desktop's included, so it is
            # written before the first one runs.
            _reg_file_set(os.path.join(self.prefix, "user.reg"), "Control Panel\\\\Desktop", "LogPixels", self.dpi)
            _reg_file_set(os.path.join(self.prefix, "system.reg"),
                          "System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts",
                          "LogPixels", self.dpi)
        if not self.desktop:
            # Before any program runs: the first one would open the desktop. The file is
            # this prefix's own copy.
            user_reg = os.path.join(self.prefix, "user.reg")
            with open(user_reg, encoding="utf-8", errors="surrogateescape") as f:
                lines = [l for l in f if l.strip() != '"Desktop"="Default"']
            with open(user_reg, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.writelines(lines)
        self._start_server()

    def _start_server(self):
        # A server that outlives each program spares every probe call the server's start;
        # it still ends by itself half a minute after a harness that was killed.
        subprocess.Popen(["wineserver", "-p30"], env=self.env(), stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(timeout=30)
        # The first program of the prefix starts its services and the desktop; let that be
        # one whose output nobody reads.
        self.probe.call("ps", timeout=120)

    # --- paths --------------------------------------------------------------------------

    def artifact(self, name):
        """<build>/artifacts/<test>-<name>."""
        return os.path.join(self.artifacts, "%s-%s" % (self.name, name))

    def scratch(self, name):
        """A path for a file of this test alone (a peer's script, the state it reads):
        the variants of one script run side by side and must not share it."""
        folder = os.path.join(self.wine_root, "scratch-" + self.name)
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)

    def unix_path(self, windows_path):
        """C:\\KARVO\\X\\a.ini -> <prefix>/drive_c/KARVO/X/a.ini (Z: is the Unix root)."""
        drive, rest = windows_path[0].lower(), windows_path[2:].replace("\\", "/").lstrip("/")
        if drive == "z":
            return "/" + rest
        if drive != "c":
            raise ValueError("only C: and Z: are known: %r" % windows_path)
        return os.path.join(self.drive_c, rest)

    @staticmethod
    def windows_path(unix_path):
        """A Unix path as the programs see it, on drive Z:."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def program(self, exe):
        """A name of <build>/bin, a Windows path (C:\\...), or a Unix path."""
        if "\\" in exe or (len(exe) > 1 and exe[1] == ":"):
            return exe
        if os.sep not in exe:
            path = os.path.join(self.bin, exe)
            if not os.path.exists(path):
                raise Failure("%s is not built" % exe)
            return path
        return exe

    def require(self, *names):
        """Skips the test unless these files of <build>/bin are built (for a test that
        may run in a tree where another engineer's program has not landed yet)."""
        missing = [n for n in names if not os.path.exists(os.path.join(self.bin, n))]
        if missing:
            raise Skip("not built: " + ", ".join(missing))

    def stop_wine(self):
        """Ends every Windows program of the prefix and its server, which writes the
        registry to the prefix's .reg files; then starts a new server."""
        self._wineserver("-k")
        self._wineserver("-w")
        self._start_server()

    # --- programs -----------------------------------------------------------------------

    def run(self, exe, *args, timeout=60, check=False, env=None, cwd=None):
        """Runs a Windows program to its end; returns a Result. check: fail unless exit 0."""
        cmd = ["wine", self.program(exe)] + [str(a) for a in args]
        try:
            rc, out, err = _run_captured(cmd, self.env(env), timeout, cwd or self.drive_c)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end in %s s" % (" ".join(cmd[1:]), timeout)) from None
        result = Result(cmd[1:], rc, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"))
        if check and result.returncode != 0:
            raise Failure("%s: exit %d\n%s%s" % (" ".join(cmd[1:]), result.returncode, result.stdout,
                                                 result.stderr))
        return result

    def start(self, exe, *args, env=None, cwd=None, label=None):
        """Starts a Windows program in the background; returns a Process."""
        program = self.program(exe)
        label = label or os.path.splitext(os.path.basename(program.replace("\\", "/")))[0]
        log_path = self.artifact("%s-%d.log" % (label, len(self._processes)))
        log = open(log_path, "wb")
        popen = subprocess.Popen(["wine", program] + [str(a) for a in args], env=self.env(env),
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 cwd=cwd or self.drive_c, preexec_fn=_die_with_parent)
        log.close()
        proc = Process(self, label, popen, log_path)
        self._processes.append(proc)
        return proc

    def wait_until(self, predicate, timeout=10, what="the condition", interval=0.1):
        """Polls predicate until it returns something true; returns that value."""
        deadline = time.time() + timeout
        last = None
        while True:
            last = predicate()
            if last:
                return last
            if time.time() >= deadline:
                raise Failure("%s did not hold within %s s (last: %r)" % (what, timeout, last))
            time.sleep(interval)

    def free_port(self, kind="tcp"):
        """A free loopback port ('tcp' or 'udp'), held for this test until it ends."""
        lock_dir = os.path.join(self.wine_root, "ports")
        os.makedirs(lock_dir, exist_ok=True)
        return _free_port(kind, lock_dir, self._port_locks)

    # --- registry -----------------------------------------------------------------------

    def reg_value(self, key, name, view64=False):
        """A value as the 32-bit programs see it: int (DWORD, QWORD), str, bytes, or None."""
        args = ["reg", key, name] + (["--view64"] if view64 else [])
        rc, lines = self.probe.call(*args, allow=(0, 1))
        if rc != 0 or not lines:
            return None
        reg_type, data = lines[0].split("\t", 1)
        return self._reg_data(reg_type, data)

    def reg_values(self, key, view64=False):
        """{name: value} of a key, or None when the key does not exist."""
        rc, lines = self.probe.call("reg", key, *(["--view64"] if view64 else []), allow=(0, 1))
        if rc != 0:
            return None
        out = {}
        for line in lines:
            name, reg_type, data = line.split("\t", 2)
            out[_unescape(name)] = self._reg_data(reg_type, data)
        return out

    def reg_keys(self, key, view64=False):
        rc, lines = self.probe.call("regkeys", key, *(["--view64"] if view64 else []), allow=(0, 1))
        return None if rc != 0 else [_unescape(l) for l in lines]

    def reg_set(self, key, name, value, view64=False):
        """int -> REG_DWORD, bytes -> REG_BINARY, str -> REG_SZ."""
        if isinstance(value, bool) or not isinstance(value, (int, bytes, str)):
            raise TypeError("reg_set takes int, bytes or str")
        if isinstance(value, int):
            reg_type, data = "REG_DWORD", str(value & 0xFFFFFFFF)
        elif isinstance(value, bytes):
            reg_type, data = "REG_BINARY", value.hex()
        else:
            reg_type, data = "REG_SZ", value
        self.probe.call("regset", key, name, reg_type, data, *(["--view64"] if view64 else []))

    def reg_delete(self, key, name=None):
        """Deletes a value, or the key with everything under it."""
        self.probe.call("regdel", key, *([name] if name is not None else []), allow=(0, 1))

    @staticmethod
    def _reg_data(reg_type, data):
        if reg_type in ("REG_DWORD", "REG_QWORD"):
            return int(data)
        if reg_type in ("REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ"):
            return _unescape(data)
        return bytes.fromhex(data)

    # --- files of the prefix -----------------------------------------------------------

    def unix_pids(self, exe):
        """Unix pids of the programs of this prefix whose command line names exe (other tests
        on the machine run the same programs in prefixes of their own)."""
        prefix = ("WINEPREFIX=" + self.prefix).encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    if exe.lower().encode() not in f.read().lower():
                        continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if prefix not in f.read().split(b"\0"):
                        continue
                pids.append(int(entry))
            except OSError:
                pass
        return pids

    def read_text(self, windows_path, encoding="cp1252"):
        """A file the programs wrote (profile, trace log), or None when it is not there."""
        try:
            with open(self.unix_path(windows_path), "r", encoding=encoding, errors="replace") as f:
                return f.read()
        except OSError:
            return None

    # --- screenshots --------------------------------------------------------------------

    def screenshot(self, name, window=None):
        """The whole screen, or one window's rectangle, as <build>/artifacts/<test>-<name>.png."""
        path = self.artifact(name + ".png")
        cmd = ["import", "-display", self.display, "-window", "root"]
        if window is not None:
            left, top, right, bottom = window.rect()
            left, top = max(left, 0), max(top, 0)
            right, bottom = min(right, _SCREEN_SIZE[0]), min(bottom, _SCREEN_SIZE[1])
            if right <= left or bottom <= top:
                raise Failure("window %s has no area on the screen" % window.handle)
            cmd += ["-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage"]
        subprocess.run(cmd + [path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60, check=True)
        return path

    @staticmethod
    def image_colors(path):
        """Number of distinct colours in an image; 1 means a blank picture."""
        p = subprocess.run(["identify", "-format", "%k", path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60, check=True)
        return int(p.stdout.decode().strip())

    # --- the simulated printer and the setup -------------------------------------------

    def start_simulator(self, *args, model=None, scenario=None, network=False, label="printersim"):
        """Starts printersim.exe on ports it picks itself; returns a Simulator once it listens.

        The model is the first argument or model=; further arguments go to printersim as
        they are ("--model M" among them works too). scenario: a file (Unix path, or a name
        beside the test script)."""
        args = [str(a) for a in args]
        if model is None and args and not args[0].startswith("--"):
            model, args = args[0], args[1:]
        if model is None and "--model" not in args:
            raise ValueError("start_simulator needs a model")
        n = sum(1 for p in self._processes if p.label.startswith(label))
        ready = os.path.join(self.drive_c, "%s-%d.ready" % (label, n))
        log_path = self.artifact("%s-%d-commands.log" % (label, n))
        # The simulator appends; an earlier run's log must not count as this run's.
        if os.path.exists(log_path):
            os.remove(log_path)
        sim_args = (["--model", model] if model is not None else []) + [
            "--port", 0, "--control", 0, "--ready", self.windows_path(ready), "--log", self.windows_path(log_path)]
        if network:
            sim_args += ["--network", "--snmp-port", 0]
        if scenario:
            if not os.path.isabs(scenario):
                scenario = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), scenario)
            sim_args += ["--scenario", self.windows_path(scenario)]
        proc = self.start("printersim.exe", *(sim_args + args), label=label)

        def ports():
            if not proc.running():
                raise Failure("printersim ended with %s:\n%s" % (proc.poll(), proc.output()))
            try:
                with open(ready) as f:
                    fields = dict(kv.split("=", 1) for kv in f.read().split())
                return {k: int(v) for k, v in fields.items()}
            except (OSError, ValueError):
                return None

        p = self.wait_until(ports, timeout=30, what="printersim listening")
        return Simulator(self, proc, p["port"], p.get("snmp", 0), p["control"], log_path)

    def start_snmpd(self, objects, community="public", label="snmpd"):
        """net-snmp's agent serving `objects` ({"1.3.6...": ("integer"|"octet_str"|
        "object_id"|"hex", value)}) on a free UDP port; returns an SnmpAgent. Skips the test
        when snmpd is not installed (scripts/install-deps.sh installs it)."""
        if shutil.which("snmpd") is None or shutil.which("snmpget") is None:
            raise Skip("net-snmp's snmpd and snmpget are not installed")
        n = sum(1 for p in self._processes if p.label.startswith(label))
        return SnmpAgent(self, self.free_port("udp"), community, objects, "%s-%d" % (label, n))

    def start_ipp_printer(self, model, make="KARVO", command=None, options=()):
        """Starts an ippeveprinter whose device ID names MODEL (MFG:MAKE;MDL:MODEL;) on a
        port of its own, with the system daemons it needs; returns an IppPrinter.
        command: its print command (-c), e.g. a slow script that holds a job in processing.
        options: more of its options, e.g. ("-s", "10,10") for a colour printer."""
        _system_daemons(os.path.join(self.build, "wine"))
        spool = tempfile.mkdtemp(prefix="ippeve-", dir=self.wine_root)
        printer = IppPrinter(self, model, make, self.free_port(), command, spool, options)
        return printer.start()

    def kx_supplies(self, model, printer):
        """One status poll of the installed model's KXAPI.DLL for `printer`, then its
        supplies (information class 103): a list of dicts kind, state, flags, level, index,
        rgb (hex text), colorant, name (tests/kxcall.exe)."""
        exe = os.path.join(self.build, "tests", "kxcall.exe")
        r = self.run(exe, "C:\\KARVO\\%s\\KXAPI.DLL" % model, printer, "supplies", timeout=60)
        if r.returncode != 0:
            raise Failure("kxcall supplies: %s" % r)
        out = []
        for line in r.stdout.splitlines():
            if line.startswith("result=") and int(line[7:]) < 0:
                raise Failure("class 103 answered %s: %s" % (line[7:], r))
            if not line.startswith("supply="):
                continue
            f = line[7:].split(",", 7)
            out.append({"kind": int(f[0]), "state": int(f[1]), "flags": int(f[2]), "level": int(f[3]),
                        "index": int(f[4]), "rgb": f[5], "colorant": f[6], "name": f[7]})
        # The size rule of the class: a null buffer learns the size, the data call fills it.
        values = dict(l.split("=", 1) for l in r.stdout.splitlines() if "=" in l and not l.startswith("supply="))
        want = "%d,%d" % (-4 if out else 0, 80 * len(out))
        if values.get("probe") != want or int(values.get("size", -1)) != 80 * len(out):
            raise Failure("class 103's sizes: %s" % r)
        return out

    def kx_alerts(self, model, printer):
        """One status poll as kx_supplies, then the printer's alerts (information class
        104): a list of dicts index, code, severity, group, group_index, code_name,
        severity_name, group_name."""
        exe = os.path.join(self.build, "tests", "kxcall.exe")
        r = self.run(exe, "C:\\KARVO\\%s\\KXAPI.DLL" % model, printer, "supplies", timeout=60)
        if r.returncode != 0 or "alerts=" not in r.stdout or "alerts=-" in r.stdout:
            raise Failure("kxcall alerts: %s" % r)
        out = []
        for line in r.stdout.splitlines():
            if line.startswith("alert="):
                f = line[6:].split(",", 7)
                out.append({"index": int(f[0]), "code": int(f[1]), "severity": int(f[2]), "group": int(f[3]),
                            "group_index": int(f[4]), "code_name": f[5], "severity_name": f[6], "group_name": f[7]})
        return out

    def install(self, model, printer, port, simulator=None, endpoint=None, network=False, snmp_port=None,
                folder=None, local_timer=None, network_timer=None, ini=None, reg=None):
        """pwtsetup install for a printer at the simulator's endpoint; fails unless exit 0.

        ini: {"SECTION:KEY": value} (section MODEL is the model's), reg: {name: REG_SZ value}."""
        endpoint = endpoint or (simulator.endpoint if simulator else None)
        if not endpoint:
            raise ValueError("install needs a simulator or an endpoint")
        args = ["install", "--model", model, "--printer", printer, "--port", port, "--endpoint", endpoint]
        if network:
            args.append("--network")
        snmp = snmp_port or (simulator.snmp_port if simulator and network else None)
        if snmp:
            args += ["--snmp-port", snmp]
        if folder:
            args += ["--dir", folder]
        if local_timer is not None:
            args += ["--local-timer", local_timer]
        if network_timer is not None:
            args += ["--network-timer", network_timer]
        for k, v in (ini or {}).items():
            args += ["--ini", "%s=%s" % (k, v)]
        for k, v in (reg or {}).items():
            args += ["--reg", "%s=%s" % (k, v)]
        return self.run("pwtsetup.exe", *args, timeout=120, check=True)

    def remove(self, model, printer):
        return self.run("pwtsetup.exe", "remove", "--model", model, "--printer", printer, timeout=120, check=True)
