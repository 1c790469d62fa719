#!/usr/bin/env python3
"""The benchmarks: every figure measured several times in alternation with its baseline,
in one Wine prefix whose server keeps running, and printed as one table of medians and
ratios. Run through scripts/bench.sh, which builds what this needs first.

Every program runs in the prefix, on the virtual display and against simulated printers
that the end-to-end harness provides. Times come from the Unix clock on both sides: the
harness notes when it starts a program or when the printer's reply passes a relay in
front of the simulator, and bench_watch.exe notes when the window shows the text. CPU time
and peak memory are read from outside, from /proc of the Wine process of each program.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "ipp"))
import pwte2e  # noqa: E402
import export_bench  # noqa: E402

MODEL = "BENCH1"
INSTALL = "C:\\KARVO\\%s" % MODEL
PWTMON = INSTALL + "\\pwtmon.exe"
PWTTRAY = INSTALL + "\\pwttray.exe"
TRAY_JOURNAL = INSTALL + "\\pwttray.log"
TRAY_COUNTS = (1, 10, 50)
LANGUAGE_MODULE = INSTALL + "\\pwt3enu.dll"
IDC_STATUS_MESSAGE = 382
READY, WARNING = ("set status=1000 activity=0", "Ready"), ("set status=2004", None)
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
FIGURES = ("start", "memory", "handover", "idle", "server", "lifetime", "reaction", "scale", "tray", "trace",
           "decode", "ipp", "ipps", "snmp", "export", "fleet")


# --- what /proc tells about a Wine process ------------------------------------------------

def cpu_ticks_seconds(pid):
    """User and system time of the process, ended threads included, in clock ticks (10 ms)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_seconds(pid):
    """Time on the CPU of every thread of the process, to the nanosecond: an idle program
    uses too little for the clock ticks of /proc/PID/stat. Threads that ended are missing
    here; CpuMeter compares with the ticks, which count them."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


class CpuMeter:
    """CPU time of processes over one stretch of time."""

    def __init__(self, pids):
        self.pids = list(pids)
        self.start = [cpu_seconds(p) for p in self.pids]
        self.start_ticks = [cpu_ticks_seconds(p) for p in self.pids]

    def stop(self):
        """Milliseconds of CPU per process. Fails when threads that ended took a share
        the precise count misses."""
        used = [(cpu_seconds(p) - s) * 1000 for p, s in zip(self.pids, self.start)]
        ticks = [(cpu_ticks_seconds(p) - s) * 1000 for p, s in zip(self.pids, self.start_ticks)]
        for u, k in zip(used, ticks):
            if k - u > 30 + 0.1 * u:
                raise pwte2e.Failure("threads that ended used CPU the count misses: %.0f ms by ticks, %.0f ms" % (k, u))
        return used


def wine_server_pid(prefix):
    """The Unix pid of the Wine server of a prefix: it works in a folder named after the
    prefix's device and inode."""
    st = os.stat(prefix)
    want = "server-%x-%x" % (st.st_dev, st.st_ino)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % pid) as f:
                if not f.read().startswith("wineserver"):
                    continue
            if os.path.basename(os.readlink("/proc/%s/cwd" % pid)) == want:
                return int(pid)
        except OSError:
            pass
    raise pwte2e.Failure("no Wine server for %s" % prefix)


def server_round_trips(pid, seconds):
    """Requests a process makes to the Wine server in that many seconds: every request
    is one write (or writev) on the thread's request pipe, counted with strace on every
    thread of the process. The program pauses at each stop of the tracer, so this runs
    apart from the CPU figures."""
    tids = os.listdir("/proc/%d/task" % pid)
    args = ["strace", "-qq", "-c", "-e", "trace=write,writev", "-o", "/dev/stdout"]
    for tid in tids:
        args += ["-p", tid]
    p = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    p.send_signal(2)
    out = p.communicate(timeout=30)[0].decode("utf-8", "replace")
    calls = 0
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[-1] in ("write", "writev") and len(fields) >= 5:
            calls += int(fields[3])
    return calls


def check_process(proc, exe, timeout=60):
    """The Unix process is the Windows program itself (the wine command executes into it),
    so its /proc entry measures that program and not a launcher. On the way the process is
    the wine script, then Wine's loader, and its command line reads empty during each
    exec: it is read again until its first word is the program (slow in a prefix that
    starts its services for the first time), and only a process that ends first, or
    never becomes the program, fails."""
    deadline = time.time() + timeout
    while True:
        try:
            with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                words = f.read().decode("utf-8", "replace").lower().split("\0")
        except OSError:
            words = [""]
        if words[0].replace("\\", "/").endswith("/" + exe.lower()) or words[0] == exe.lower():
            return proc
        if proc.poll() is not None or time.time() >= deadline:
            raise pwte2e.Failure("process %d is not %s: %r" % (proc.pid, exe, " ".join(words)))
        time.sleep(0.05)


def proportional_mb(pid):
    """The process's share of the memory it maps (PSS): pages it shares with other processes,
    such as Wine's libraries, count in part."""
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no Pss for %d" % pid)


def peak_resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmHWM for %d" % pid)


# --- a relay that notes when each reply of the printer passes ------------------------------

# --- the bench itself -----------------------------------------------------------------------

class Bench:
    def __init__(self, t, args):
        self.t, self.args = t, args
        self.rows = {}
        self.sims = {}

    # printers ------------------------------------------------------------------------------
    def printer(self, name, relay=False, ini=None):
        sim = self.t.start_simulator(MODEL, label="sim-" + name.replace(" ", ""))
        sim.control(READY[0] + " toner=80")
        endpoint = None
        if relay:
            relay = pwte2e.Relay(sim.tcp_port)
            endpoint = "127.0.0.1:%d" % relay.port
        self.t.install(MODEL, name, "BARS1:", simulator=sim, endpoint=endpoint, local_timer=1, ini=ini or {})
        self.sims[name] = (sim, relay or None)
        return sim

    # programs ------------------------------------------------------------------------------
    def watcher(self, exe, *condition, timeout=60):
        """bench_watch.exe, started and ready; .finish() gives the moment and the text."""
        cmd = ["wine", os.path.join(self.t.bin, "bench_watch.exe"), "--exe", exe, "--id", str(IDC_STATUS_MESSAGE),
               "--timeout-ms", str(int(timeout * 1000))] + list(condition)
        p = subprocess.Popen(cmd, env=self.t.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, cwd=self.t.drive_c)
        if p.stdout.readline().strip() != b"ready":
            p.kill()
            raise pwte2e.Failure("bench_watch did not start")

        def finish():
            out = p.communicate(timeout=timeout + 30)[0].decode("utf-8", "replace").splitlines()
            if p.returncode != 0 or not out:
                raise pwte2e.Failure("bench_watch %s: no such text within %s s" % (condition, timeout))
            return float(out[0]), (out[1] if len(out) > 1 else "")
        p.finish = finish
        return p

    def timed_run(self, exe, *args, timeout=60):
        """Seconds a program takes from its start to its end. Waits without polling (the
        harness's run() polls, in steps of up to 50 ms)."""
        p = subprocess.Popen(["wine", self.t.program(exe)] + [str(a) for a in args], env=self.t.env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             cwd=self.t.drive_c)
        t0 = time.time()
        watchdog = threading.Timer(timeout, p.kill)
        watchdog.start()
        rc = p.wait()
        took = time.time() - t0
        watchdog.cancel()
        if rc < 0:
            raise pwte2e.Failure("%s did not end within %s s" % (exe, timeout))
        return took, rc

    def timed_start(self, exe_name, program, *args):
        """Starts a program; returns (seconds until its status text shows, process)."""
        w = self.watcher(exe_name, "--equals", "Ready")
        t0 = time.time()
        proc = self.t.start(program, *args)
        shown, _ = w.finish()
        return shown - t0, check_process(proc, exe_name)

    def close(self, proc, title_contains=None, exe=None):
        """Closes a program's window as a user would and waits for its end: one that was
        killed would leave its record in the instance table to the next start."""
        win = self.t.probe.find(title_contains=title_contains, exe=exe, visible=True, timeout=20)
        win.close()
        proc.wait(timeout=30)

    def show_pwtmon(self, printer):
        return self.timed_start("pwtmon.exe", PWTMON, "/P", printer)

    def show_dialog(self):
        return self.timed_start("bench_dialog.exe", "bench_dialog.exe", LANGUAGE_MODULE, "Ready")

    # figures -------------------------------------------------------------------------------
    def row(self, figure, ours, baseline, unit, target, command, ratio=None, note=""):
        o, b = statistics.median(ours), statistics.median(baseline)
        r = ratio if ratio is not None else (o / b if b else float("inf"))
        self.rows[figure] = dict(figure=figure, ours=o, baseline=b, unit=unit, ratio=r, target=target,
                                 command=command, n=(len(ours), len(baseline)), note=note)
        print("  %s: ours %s, baseline %s (%s), ratio %.3f" % (figure, _num(o), _num(b), unit, r), flush=True)
        print("    samples: ours %s; baseline %s" % (" ".join(_num(v) for v in ours), " ".join(_num(v) for v in baseline)),
              flush=True)

    def start_and_memory(self):
        printer = "Bench Shown"
        ours, base, ours_mb, base_mb = [], [], [], []
        # One unmeasured start each, so that neither side pays for the first read of its files.
        for fn in (lambda: self.show_pwtmon(printer), self.show_dialog):
            _, p = fn()
            self.close(p, exe="pwtmon.exe" if fn != self.show_dialog else "bench_dialog.exe")
        for i in range(self.args.rounds):
            order = [("ours", printer), ("base", None)]
            if i % 2:
                order.reverse()
            for side, _ in order:
                if side == "ours":
                    s, p = self.show_pwtmon(printer)
                    time.sleep(self.args.settle)
                    ours.append(s * 1000)
                    ours_mb.append(peak_resident_mb(p.pid))
                    self.close(p, exe="pwtmon.exe")
                else:
                    s, p = self.show_dialog()
                    time.sleep(self.args.settle)
                    base.append(s * 1000)
                    base_mb.append(peak_resident_mb(p.pid))
                    self.close(p, exe="bench_dialog.exe")
        self.row("start", ours, base, "ms", 1.5, "bash scripts/bench.sh --only start")
        self.row("memory", ours_mb, base_mb, "MB", 1.3, "bash scripts/bench.sh --only memory")

    def handover(self):
        printer = "Bench Shown"
        _, first = self.show_pwtmon(printer)
        times = {"ours": [], "base": [], "imports": [], "spooler": []}
        try:
            for i in range(self.args.rounds + 1):
                runs = [("ours", (PWTMON, "/P", printer)), ("base", ("bench_start.exe",)),
                        ("imports", ("bench_imports.exe",)), ("spooler", ("bench_spooler.exe",))]
                if i % 2:
                    runs.reverse()
                for side, cmd in runs:
                    took, rc = self.timed_run(*cmd)
                    if i > 0:  # the first round warms up
                        times[side].append(took * 1000)
                if not first.running():
                    raise pwte2e.Failure("the first copy ended on a later start")
            if len(self.t.probe.windows(exe="pwtmon.exe", visible=True)) != 1:
                raise pwte2e.Failure("a later start left a window of its own")
        finally:
            self.close(first, exe="pwtmon.exe")
        self.row("handover", times["ours"], times["base"], "ms", 2.0, "bash scripts/bench.sh --only handover")
        # Not a target: how much of it is only the loading of pwtmon's system libraries.
        self.row("handover vs. a start with pwtmon's imports", times["ours"], times["imports"], "ms", None,
                 "bash scripts/bench.sh --only handover")
        # The spooler library stays among the libraries loaded at the start: the start
        # sequence looks the printer up in the spooler before it knows whether to hand over.
        self.row("handover vs. a start that loads the spooler library", times["ours"], times["spooler"], "ms", 2.0,
                 "bash scripts/bench.sh --only handover")

    def idle(self):
        seconds = self.args.idle_seconds
        shown, hidden, poller = [], [], []
        for i in range(self.args.idle_rounds):
            hidden_sim = self.sims["Bench Hidden"][0]
            hidden_sim.control("set status=1007 activity=1")
            starts = [("shown", lambda: self.show_pwtmon("Bench Idle")[1]),
                      ("hidden", lambda: self.t.start(PWTMON, "/MON", "/P", "Bench Hidden")),
                      ("poller", lambda: self.t.start("bench_poller.exe", "Bench Poller", "1"))]
            if i % 2:
                starts.reverse()
            procs = {name: fn() for name, fn in starts}
            check_process(procs["hidden"], "pwtmon.exe")
            check_process(procs["poller"], "bench_poller.exe")
            time.sleep(self.args.settle + 3)
            if self.t.probe.find(title_contains="Bench Hidden", visible=True, timeout=0, required=False):
                raise pwte2e.Failure("the monitor's window shows while it should wait hidden")
            names = list(procs)
            meter = CpuMeter(procs[n].pid for n in names)
            time.sleep(seconds)
            used = dict(zip(names, meter.stop()))
            for n, p in procs.items():
                if not p.running():
                    raise pwte2e.Failure("%s ended during the idle measurement (%s)" % (n, p.poll()))
            shown.append(used["shown"])
            hidden.append(used["hidden"])
            poller.append(used["poller"])
            print("    round %d: shown %.0f ms, hidden %.0f ms, poller %.0f ms of CPU in %d s" % (
                i + 1, shown[-1], hidden[-1], poller[-1], seconds), flush=True)
            self.close(procs["shown"], title_contains="Bench Idle")
            hidden_sim.control(READY[0])  # the job is over: the monitor ends by itself
            try:
                procs["hidden"].wait(timeout=30)
            except pwte2e.Failure:
                procs["hidden"].kill()
            procs["poller"].kill()
        unit = "ms CPU/%ds" % seconds
        self.row("idle CPU (window shown)", shown, poller, unit, 1.5, "bash scripts/bench.sh --only idle")
        self.row("idle CPU (hidden, /MON)", hidden, poller, unit, 1.2, "bash scripts/bench.sh --only idle")

    def idle_one_by_one(self):
        """Each of the three alone: its CPU with the Wine server's share (the server's CPU
        over the same time, less what it spends with none of them running), then its
        requests to the server per status (one status a second on every side)."""
        seconds = self.args.server_seconds
        sides = [("shown", lambda: self.show_pwtmon("Bench Idle")[1]),
                 ("hidden", lambda: self.t.start(PWTMON, "/MON", "/P", "Bench Hidden")),
                 ("poller", lambda: self.t.start("bench_poller.exe", "Bench Poller", "1")),
                 ("none", None)]
        server = wine_server_pid(self.t.prefix)
        cpu = {n: [] for n, _ in sides}
        trips = {n: [] for n, _ in sides if n != "none"}
        for i in range(self.args.idle_rounds):
            for name, start in (sides if i % 2 == 0 else list(reversed(sides))):
                self.sims["Bench Hidden"][0].control("set status=1007 activity=1")
                proc = start() if start else None
                time.sleep(self.args.settle + 3)
                pids = ([proc.pid] if proc else []) + [server]
                meter = CpuMeter(pids)
                time.sleep(seconds)
                used = meter.stop()
                cpu[name].append(used)
                if proc:
                    trips[name].append(server_round_trips(proc.pid, self.args.trips_seconds) / self.args.trips_seconds)
                    if not proc.running():
                        raise pwte2e.Failure("%s ended during the measurement (%s)" % (name, proc.poll()))
                    print("    %s: %.0f ms own CPU, %.0f ms server CPU in %d s; %.1f requests per status" % (
                        name, used[0], used[1], seconds, trips[name][-1]), flush=True)
                    if name == "shown":
                        self.close(proc, title_contains="Bench Idle")
                    else:
                        if name == "hidden":
                            self.sims["Bench Hidden"][0].control(READY[0])
                        try:
                            proc.wait(timeout=30)
                        except pwte2e.Failure:
                            proc.kill()
                else:
                    print("    none: %.0f ms server CPU in %d s" % (used[0], seconds), flush=True)
        floor = statistics.median(u[0] for u in cpu["none"])
        total = {n: [u[0] + max(0.0, u[1] - floor) for u in cpu[n]] for n in trips}
        unit = "ms CPU/%ds" % seconds
        cmd = "bash scripts/bench.sh --only server"
        self.row("idle CPU with server (window shown)", total["shown"], total["poller"], unit, None, cmd)
        self.row("idle CPU with server (hidden, /MON)", total["hidden"], total["poller"], unit, None, cmd)
        self.row("server requests per unchanged status (window shown)", trips["shown"], trips["poller"],
                 "requests", 2.0, cmd)
        self.row("server requests per unchanged status (hidden, /MON)", trips["hidden"], trips["poller"],
                 "requests", 2.0, cmd)

    def lifetime(self):
        """A /MON monitor for a printer that does not print, from its start to its own end,
        against the poller over the same time."""
        sim = self.sims["Bench Life"][0]
        # The model's profile holds the quit timer for all its printers: 5 s while this
        # runs, so that its ticks, not a job, end the monitor; the other figures' hour after.
        self.t.install(MODEL, "Bench Life", "BARS1:", simulator=sim, local_timer=1, ini={"MODEL:TIMEOUT": 5})
        ours, base, lives = [], [], []
        for _ in range(self.args.idle_rounds):
            sim.control(READY[0])
            t0 = time.time()
            proc = check_process(self.t.start(PWTMON, "/MON", "/P", "Bench Life"), "pwtmon.exe")
            poller = check_process(self.t.start("bench_poller.exe", "Bench Poller", "1"), "bench_poller.exe")
            poller_start = cpu_ticks_seconds(poller.pid)
            # Reaped here for its rusage, which counts every thread it ever had.
            _, status, usage = os.wait4(proc.pid, 0)
            proc.popen.returncode = os.waitstatus_to_exitcode(status)
            life = time.time() - t0
            base.append((cpu_ticks_seconds(poller.pid) - poller_start) * 1000)
            poller.kill()
            ours.append((usage.ru_utime + usage.ru_stime) * 1000)
            lives.append(life)
            print("    lived %.1f s: %.0f ms CPU, poller %.0f ms" % (life, ours[-1], base[-1]), flush=True)
        if "Bench Hidden" in self.sims:
            self.t.install(MODEL, "Bench Hidden", "BARS1:", simulator=self.sims["Bench Hidden"][0], local_timer=1,
                           ini={"MODEL:TIMEOUT": 3600})
        self.row("hidden /MON, not printing, whole life", ours, base, "ms CPU", None,
                 "bash scripts/bench.sh --only lifetime",
                 note="lived %.0f s (median)" % statistics.median(lives))

    def reaction(self):
        printer = "Bench Reaction"
        sim, relay = self.sims[printer]
        sim.control(READY[0])
        _, proc = self.show_pwtmon(printer)
        text = "Ready"
        samples = []
        states = ["set status=2004", READY[0]]
        started = time.time()
        try:
            for k in range(self.args.reaction_samples):
                w = self.watcher("pwtmon.exe", "--differs", text, timeout=30)
                # Change the state half-way between two polls, so that no reply is on its way.
                last = self.t.wait_until(lambda: relay.last_reply(), what="a reply")
                while time.time() - last < 0.4 or time.time() - last > 0.7:
                    time.sleep(0.01)
                    last = relay.last_reply()
                sim.control(states[k % 2])
                changed = time.time()
                shown, text = w.finish()
                replies = relay.replies_since(changed)
                if not replies:
                    raise pwte2e.Failure("the window changed without a reply")
                samples.append((shown - replies[0]) * 1000)
        finally:
            self.close(proc, exe="pwtmon.exe")
        # The polls, one reply burst each, during the same run.
        bursts = []
        for r in relay.replies_since(started):
            if not bursts or r - bursts[-1][-1] > 0.2:
                bursts.append([r])
            else:
                bursts[-1].append(r)
        intervals = [(b[0] - a[0]) * 1000 for a, b in zip(bursts, bursts[1:])]
        self.row("reaction", samples, intervals, "ms", 0.05, "bash scripts/bench.sh --only reaction")

    def scale(self):
        seconds = self.args.scale_seconds
        counts = [1, 4, 16]
        cpu = {n: [] for n in counts}
        mem = {n: [] for n in counts}
        for i in range(self.args.idle_rounds):
            for n in (counts if i % 2 == 0 else list(reversed(counts))):
                procs = [self.t.start(PWTMON, "/P", "Bench Scale %02d" % k) for k in range(1, n + 1)]
                self.t.wait_until(lambda: len(self.t.probe.windows(exe="pwtmon.exe", visible=True)) >= n,
                                  timeout=120, interval=0.5, what="%d status windows" % n)
                time.sleep(self.args.settle + 3)
                for p in procs:
                    check_process(p, "pwtmon.exe")
                meter = CpuMeter(p.pid for p in procs)
                time.sleep(seconds)
                used = meter.stop()
                ended = [(k, p.poll()) for k, p in enumerate(procs, 1) if not p.running()]
                if ended:
                    raise pwte2e.Failure("copies ended during the measurement (printer, exit code): %s" % ended)
                cpu[n].append(sum(used))
                mem[n].append(sum(peak_resident_mb(p.pid) for p in procs))
                print("    %2d copies: %.0f ms CPU in %d s, %.1f MB" % (n, cpu[n][-1], seconds, mem[n][-1]), flush=True)
                for k, p in enumerate(procs, 1):
                    self.close(p, title_contains="Bench Scale %02d" % k)
        for n in counts[1:]:
            per_copy = [c / n for c in cpu[n]]
            ratio = statistics.median(per_copy) / statistics.median(cpu[1])
            self.row("scale CPU, %d copies (per copy)" % n, per_copy, cpu[1], "ms CPU/%ds" % seconds, 1.1,
                     "bash scripts/bench.sh --only scale", ratio=ratio)
            per_copy = [m / n for m in mem[n]]
            ratio = statistics.median(per_copy) / statistics.median(mem[1])
            self.row("scale memory, %d copies (per copy)" % n, per_copy, mem[1], "MB", 1.1,
                     "bash scripts/bench.sh --only scale", ratio=ratio)

    # the status icon program -----------------------------------------------------------------
    def tray_printers(self):
        """TRAY_COUNTS[-1] printers on one simulator, each behind a relay of its own that notes
        its polls, with settings keys that do not ask for the icon yet; and a printer for
        bench_poller beside them."""
        sim = self.t.start_simulator(MODEL, label="sim-tray")
        sim.control(READY[0] + " toner=80")
        self.tray_relays = {}
        for k in range(1, TRAY_COUNTS[-1] + 1):
            name = "Bench Tray %02d" % k
            relay = pwte2e.Relay(sim.tcp_port)
            self.t.install(MODEL, name, "BARS1:", endpoint="127.0.0.1:%d" % relay.port, local_timer=1)
            key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P%016d" % (900 + k)
            self.t.reg_set(key, "Name", name)
            self.t.reg_set(key, "TrayIconEnable", 0)
            self.tray_relays[name] = (key, relay)
        if "Bench Poller" not in self.sims:
            self.printer("Bench Poller")

    def tray_pids(self):
        """Unix pids of the icon program in the bench's prefix: one, which watches every
        printer on a thread of its own."""
        return self.t.unix_pids("pwttray.exe")

    @staticmethod
    def tray_watching(journal):
        """The printers whose polling thread the journal shows running."""
        watching = set()
        for verb, name in re.findall(r'watch-(start|end) "([^"]+)"', journal):
            (watching.add if verb == "start" else watching.discard)(name)
        return watching

    def tray(self):
        """CPU per watched printer beside bench_poller, then 1, 10 and 50 printers: CPU per
        printer, the worst lateness of a poll and the memory of the program."""
        seconds = self.args.scale_seconds
        journal = lambda: self.t.read_text(TRAY_JOURNAL) or ""
        cpu = {n: [] for n in TRAY_COUNTS}
        mem = {n: [] for n in TRAY_COUNTS}
        pss = {n: [] for n in TRAY_COUNTS}
        late = {n: [] for n in TRAY_COUNTS}
        poller = []
        for i in range(self.args.idle_rounds):
            counts = TRAY_COUNTS if i % 2 == 0 else tuple(reversed(TRAY_COUNTS))
            first = "Bench Tray 01"
            self.t.reg_set(self.tray_relays[first][0], "TrayIconEnable", 1)
            before = len(journal())
            proc = self.t.start(PWTTRAY, "/P", first)
            self.t.wait_until(lambda: 'icon-add "%s"' % first in journal()[before:], timeout=60,
                              what="the icon program watching %s" % first)
            check_process(proc, "pwttray.exe")
            for n in counts:
                for k, (name, (key, _)) in enumerate(sorted(self.tray_relays.items()), 1):
                    self.t.reg_set(key, "TrayIconEnable", 1 if k <= n else 0)
                self.t.wait_until(lambda: len(set(re.findall(r'status "(Bench Tray \d+)" number=1000',
                                                              journal()))) >= n and
                                  len(self.tray_watching(journal())) == n and len(self.tray_pids()) == 1,
                                  timeout=180, interval=1, what="%d printers watched by one process" % n)
                time.sleep(self.args.settle)
                side = self.t.start("bench_poller.exe", "Bench Poller", "1") if n == 1 else None
                if side:
                    check_process(side, "bench_poller.exe")
                    time.sleep(self.args.settle)
                pids = self.tray_pids()
                meter = CpuMeter(pids + ([side.pid] if side else []))
                started = time.time()
                time.sleep(seconds)
                gone = [p for p in pids if not os.path.exists("/proc/%d/task" % p)]
                if gone:
                    raise pwte2e.Failure("icon program processes %s ended during the measurement; journal:\n%s" % (
                        gone, "\n".join(journal().splitlines()[-30:])))
                used = meter.stop()
                now = self.tray_pids()
                if sorted(now) != sorted(pids) or not proc.running():
                    raise pwte2e.Failure("the icon program's processes changed during the measurement (%s, then %s); "
                                         "journal:\n%s" % (sorted(pids), sorted(now),
                                                            "\n".join(journal().splitlines()[-40:])))
                cpu[n].append(sum(used[:len(pids)]) / n)
                if side:
                    poller.append(used[-1])
                    side.kill()
                mem[n].append(sum(peak_resident_mb(p) for p in pids))
                pss[n].append(sum(proportional_mb(p) for p in pids))
                worst = 0.0
                for k in range(1, n + 1):
                    relay = self.tray_relays["Bench Tray %02d" % k][1]
                    polls = []
                    for r in relay.replies_since(started):
                        if not polls or r - polls[-1] > 0.2:
                            polls.append(r)
                    gaps = [b - a - 1.0 for a, b in zip(polls, polls[1:])]
                    if len(polls) < seconds // 2:
                        raise pwte2e.Failure("Bench Tray %02d was polled %d times in %d s" % (k, len(polls), seconds))
                    worst = max([worst] + gaps)
                late[n].append(worst * 1000)
                print("    %2d printers: %.0f ms CPU per printer in %d s, %.1f MB (%.1f MB proportional), "
                      "worst lateness %.0f ms%s" % (n, cpu[n][-1], seconds, mem[n][-1], pss[n][-1], late[n][-1],
                    (", poller %.0f ms" % poller[-1]) if side else ""), flush=True)
            # Every icon switched off: the program ends by itself.
            for key, _ in self.tray_relays.values():
                self.t.reg_set(key, "TrayIconEnable", 0)
            proc.wait(timeout=60)
            self.t.wait_until(lambda: not self.tray_pids(), timeout=30, what="the icon program gone")
        unit = "ms CPU/%ds" % seconds
        self.row("tray idle CPU per printer", cpu[1], poller, unit, 1.2, "bash scripts/bench.sh --only tray")
        for n in TRAY_COUNTS[1:]:
            self.row("tray CPU per printer, %d printers" % n, cpu[n], cpu[1], unit, 1.1,
                     "bash scripts/bench.sh --only tray")
        for n in TRAY_COUNTS:
            self.row("tray worst poll lateness, %d printers" % n, late[n], [1000.0], "ms", None,
                     "bash scripts/bench.sh --only tray", ratio=statistics.median(late[n]) / 1000.0,
                     note="lateness over a 1 s interval")
            self.row("tray memory, %d printers" % n, mem[n], mem[1], "MB", None, "bash scripts/bench.sh --only tray",
                     note="peak resident set")
            self.row("tray proportional memory, %d printers" % n, pss[n], pss[1], "MB", None,
                     "bash scripts/bench.sh --only tray")

    def trace(self):
        ours, base = [], []
        for _ in range(self.args.rounds):
            r = self.t.run("bench_trace.exe", "20000000", "5", timeout=300, check=True)
            scope, empty = (float(v) for v in r.stdout.split())
            ours.append(scope)
            base.append(empty)
        self.row("trace off", ours, base, "ns/call", 2.0, "bash scripts/bench.sh --only trace")

    def polls_cpu(self, printer, count):
        """Milliseconds of CPU per status poll of bench_polls.exe, measured from outside
        around COUNT polls of an open, warm channel."""
        cmd = ["wine", os.path.join(self.t.bin, "bench_polls.exe"), printer, str(count)]
        p = subprocess.Popen(cmd, env=self.t.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, cwd=self.t.drive_c)
        try:
            if p.stdout.readline().strip() != b"ready":
                raise pwte2e.Failure("bench_polls for %s did not start (%s)" % (printer, p.poll()))
            check_process(p, "bench_polls.exe")
            meter = CpuMeter([p.pid])
            p.stdin.write(b"go\n")
            p.stdin.flush()
            done = p.stdout.readline().split()
            used = meter.stop()[0]
            if len(done) != 2 or int(done[1]) != count:
                raise pwte2e.Failure("bench_polls for %s: %r of %d polls answered" % (printer, done, count))
            return used / count
        finally:
            p.stdin.close()
            p.wait(timeout=30)

    def ipp(self):
        """One poll of an IPP printer (ippeveprinter: Get-Printer-Attributes, no job)
        against one poll of the simulated printer's own protocol, in alternation."""
        count = 200
        ours, base = [], []
        for i in range(self.args.rounds):
            order = [("ipp", "Bench IPP"), ("native", "Bench Native")]
            if i % 2:
                order.reverse()
            for kind, printer in order:
                (ours if kind == "ipp" else base).append(self.polls_cpu(printer, count))
        self.row("IPP poll vs. a poll of the printer's own protocol", ours, base, "ms CPU/poll", 3.0,
                 "bash scripts/bench.sh --only ipp")

    def ipps(self):
        """One poll of an IPP printer over TLS (the connection kept alive between polls)
        against one plain IPP poll of the same printer (ippeveprinter -K serves both on its
        port), in alternation."""
        count = 200
        ours, base = [], []
        for i in range(self.args.rounds):
            sides = [(ours, "Bench IPPS"), (base, "Bench IPP Plain")]
            for samples, printer in (sides if i % 2 == 0 else reversed(sides)):
                samples.append(self.polls_cpu(printer, count))
        self.row("IPP poll over TLS vs. the same poll in plain IPP", ours, base, "ms CPU/poll", 2.0,
                 "bash scripts/bench.sh --only ipps")

    def decode(self):
        exe = os.path.join(self.args.native, "bench_decode")
        out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=%d" % self.args.rounds,
                              "--benchmark_min_time=0.3"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True, timeout=600).stdout
        runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
        ours = [b["items_per_second"] / 1e6 for b in runs if b["run_name"] == "BM_DecodeReply"]
        base = [b["items_per_second"] / 1e6 for b in runs if b["run_name"] == "BM_CopyReply"]
        # A rate: the ratio is baseline over ours, how many times longer a decode takes.
        self.row("decode (native)", ours, base, "M replies/s", None, "bash scripts/bench.sh --only decode",
                 ratio=statistics.median(base) / statistics.median(ours))

    def snmp(self):
        """One poll of a printer over the standard Printer MIB (net-snmp's agent, the
        printer's objects as the end-to-end test has them) against one poll of the
        printer's own protocol (the simulator), in alternation."""
        count = self.args.polls
        ours, base = [], []
        for i in range(self.args.rounds):
            sides = [(ours, "Bench MIB"), (base, "Bench Native")]
            for samples, printer in (sides if i % 2 == 0 else reversed(sides)):
                samples.append(self.polls_cpu(printer, count))
        self.row("Printer MIB poll vs. a poll of the printer's own protocol", ours, base, "ms CPU/poll", 3.0,
                 "bash scripts/bench.sh --only snmp")


def _num(v):
    return "%.0f" % v if abs(v) >= 100 else "%.2f" % v if abs(v) >= 1 else "%.3f" % v


def table(rows):
    lines = ["| figure | ours | baseline | ratio | target |", "|---|---|---|---|---|"]
    for r in rows:
        target = "report" if r["target"] is None else "≤ %s" % r["target"]
        ok = "" if r["target"] is None else (" ✓" if r["ratio"] <= r["target"] else " ✗")
        lines.append("| %s | %s %s | %s %s | %.3f%s | %s |" % (r["figure"], _num(r["ours"]), r["unit"],
                                                            _num(r["baseline"]), r["unit"], r["ratio"], ok, target))
    return "\n".join(lines)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", required=True)
    p.add_argument("--native", required=True, help="folder of the native benchmarks")
    p.add_argument("--only", action="append", choices=FIGURES, help="one figure (again for more)")
    p.add_argument("--rounds", type=int, default=5, help="samples of each quick figure, per side")
    p.add_argument("--idle-rounds", type=int, default=3, help="rounds of the idle and scale figures")
    p.add_argument("--idle-seconds", type=int, default=60)
    p.add_argument("--scale-seconds", type=int, default=30)
    p.add_argument("--reaction-samples", type=int, default=12)
    p.add_argument("--settle", type=float, default=2.0, help="seconds a program runs before it is measured")
    p.add_argument("--server-seconds", type=int, default=30, help="seconds of each side alone (server)")
    p.add_argument("--trips-seconds", type=int, default=10, help="seconds of counting server requests")
    p.add_argument("--polls", type=int, default=200, help="polls per sample of the snmp figure")
    p.add_argument("--fleet-printers", type=int, default=200, help="printers of the fleet figure's large side")
    p.add_argument("--json", help="also write the rows here")
    args = p.parse_args()
    only = set(args.only or FIGURES)
    if "memory" in only:
        only.add("start")

    with pwte2e.Test(name="bench", build=args.build) as t:
        t.require("pwtmon.exe", "pwtsetup.exe", "printersim.exe", "KXAPI.DLL", "bench_watch.exe",
                  "bench_dialog.exe", "bench_poller.exe", "bench_start.exe", "bench_imports.exe", "bench_trace.exe",
                  "bench_spooler.exe", "pwttray.exe")
        b = Bench(t, args)
        print("setting up the printers", flush=True)
        if only & {"start", "memory", "handover"}:
            b.printer("Bench Shown")
        if "lifetime" in only:
            b.printer("Bench Life")
        if only & {"idle", "server", "lifetime"}:
            b.printer("Bench Idle")
            b.printer("Bench Hidden", ini={"MODEL:TIMEOUT": 3600})
            b.printer("Bench Poller")
        if "reaction" in only:
            b.printer("Bench Reaction", relay=True)
        if "tray" in only:
            b.tray_printers()
        if "scale" in only:
            for k in range(1, 17):
                b.printer("Bench Scale %02d" % k)
        if "ipps" in only:
            from ippscase import start_tls_printer
            t.require("bench_polls.exe")
            tls = start_tls_printer(t, MODEL)
            t.install(MODEL, "Bench IPPS", "IPPS:", endpoint=tls.endpoint, local_timer=1)
            t.install(MODEL, "Bench IPP Plain", "IPPT:", endpoint="ipp://127.0.0.1:%d/ipp/print" % tls.port,
                      local_timer=1)
        if only & {"ipp", "snmp"}:
            t.require("bench_polls.exe")
            b.printer("Bench Native")
        if "snmp" in only:
            # A model of its own: the simulator's model has the SnmpCommunity of its commands.
            agent = t.start_snmpd(pwte2e.printer_mib_objects("KARVO BENCHMIB"))
            t.install("BENCHMIB", "Bench MIB", "MIB1:", endpoint=agent.endpoint, network_timer=1)
        if "ipp" in only:
            ipp = t.start_ipp_printer(MODEL)
            t.install(MODEL, "Bench IPP", "IPPB:", endpoint=ipp.endpoint, local_timer=1)
        for figure, fn in (("start", b.start_and_memory), ("handover", b.handover), ("idle", b.idle),
                           ("server", b.idle_one_by_one), ("lifetime", b.lifetime), ("reaction", b.reaction),
                           ("scale", b.scale), ("tray", b.tray), ("trace", b.trace), ("decode", b.decode), ("ipp", b.ipp),
                           ("ipps", b.ipps),
                           ("snmp", b.snmp), ("export", lambda: export_bench.scrape_latency(b, export_bench.TickMeter)),
                           ("fleet", lambda: export_bench.fleet(b, export_bench.TickMeter, MODEL))):
            if figure in only:
                print("measuring %s" % figure, flush=True)
                fn()
        rows = list(b.rows.values())

    print()
    print(table(rows))
    print()
    print("To reproduce one figure:")
    seen = set()
    for r in rows:
        if r["command"] not in seen:
            seen.add(r["command"])
            print("  %s" % r["command"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
