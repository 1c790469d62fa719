"""The exporter's figures for bench/run.py: the median latency of one scrape of an SNMP
printer against prometheus-snmp-exporter walking the same objects (numeric OIDs) on the
same agent, with the CPU of each per scrape; and one /metrics of a fleet of 200 simulated
printers (each its own port) against 20, for the time, CPU per printer and memory."""
import os
import shutil
import statistics
import subprocess
import time
import urllib.parse
import urllib.request

import pwte2e

D, P, S, I, A = pwte2e.MIB_DEVICE, pwte2e.MIB_PRINTER, pwte2e.MIB_SUPPLIES, pwte2e.MIB_INPUT, pwte2e.MIB_ALERT


def _column(name, oid, indexes, kind="gauge"):
    lines = ["  - name: %s" % name, "    oid: %s" % oid, "    type: %s" % kind, "    help: %s" % oid,
             "    indexes:"]
    for label in indexes:
        lines += ["    - labelname: %s" % label, "      type: gauge"]
    return lines


def peer_module(community):
    """snmp.yml for the peer: a module of numeric OIDs for the objects the library reads in
    one poll (the printer's row of hrDeviceTable and hrPrinterTable, and the supplies,
    input and alert tables)."""
    dev, sup, inp, alr = ["hrDeviceIndex"], ["hrDeviceIndex", "prtMarkerSuppliesIndex"], \
        ["hrDeviceIndex", "prtInputIndex"], ["hrDeviceIndex", "prtAlertIndex"]
    lines = ["printer:", "  walk:"] + ["  - %s" % o for o in (D, P, S, I, A)] + ["  metrics:"]
    lines += _column("hrDeviceDescr", D + ".3", dev, "DisplayString")
    lines += _column("hrDeviceStatus", D + ".5", dev)
    lines += _column("hrPrinterStatus", P + ".1", dev)
    lines += _column("hrPrinterDetectedErrorState", P + ".2", dev, "OctetString")
    for col, name in ((4, "prtMarkerSuppliesClass"), (5, "prtMarkerSuppliesType"), (8, "prtMarkerSuppliesMaxCapacity"),
                      (9, "prtMarkerSuppliesLevel")):
        lines += _column(name, "%s.%d" % (S, col), sup)
    lines += _column("prtMarkerSuppliesDescription", S + ".6", sup, "DisplayString")
    for col, name in ((2, "prtInputType"), (3, "prtInputDimUnit"), (4, "prtInputMediaDimFeedDirDeclared"),
                      (5, "prtInputMediaDimXFeedDirDeclared"), (9, "prtInputMaxCapacity"), (10, "prtInputCurrentLevel")):
        lines += _column(name, "%s.%d" % (I, col), inp)
    lines += _column("prtInputMediaName", I + ".12", inp, "DisplayString")
    for col, name in ((2, "prtAlertSeverityLevel"), (4, "prtAlertGroup"), (7, "prtAlertCode")):
        lines += _column(name, "%s.%d" % (A, col), alr)
    lines += ["  version: 2", "  max_repetitions: 25", "  retries: 0", "  timeout: 2s", "  auth:",
              "    community: %s" % community]
    return "\n".join(lines) + "\n"


def _get(url, headers=None):
    req = urllib.request.Request(url, headers=headers or {})
    t0 = time.perf_counter()
    with urllib.request.urlopen(req, timeout=30) as r:
        body = r.read().decode("utf-8")
        status = r.status
    return time.perf_counter() - t0, status, body


def _start_exporter(t, *args):
    port = t.free_port("tcp")
    proc = t.start("pwtexport.exe", "serve", "--listen", "127.0.0.1:%d" % port, *args, label="pwtexport-bench")

    def answers():
        if not proc.running():
            raise pwte2e.Failure("pwtexport ended: %s" % proc.output())
        try:
            return _get("http://127.0.0.1:%d/" % port)[1] == 200
        except OSError:
            return False

    t.wait_until(answers, timeout=60, what="pwtexport answering")
    pids = t.unix_pids("pwtexport.exe")
    if len(pids) != 1:
        raise pwte2e.Failure("pwtexport processes: %s" % pids)
    return proc, port, pids[0]


class TickMeter:
    """CPU time of processes from the clock ticks of /proc/PID/stat, which count threads
    that ended too: the exporter polls each scrape on threads of that scrape."""

    def __init__(self, pids):
        self.pids = list(pids)
        self.start = [self._ticks(p) for p in self.pids]

    @staticmethod
    def _ticks(pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        return [(self._ticks(p) - s) * 1000 for p, s in zip(self.pids, self.start)]


def _scrapes(url, count, pid, cpu_meter):
    """Median seconds of COUNT scrapes and milliseconds of CPU per scrape of process pid."""
    meter = cpu_meter([pid])
    took = []
    for _ in range(count):
        seconds, status, body = _get(url)
        if status != 200 or "printer" not in body.lower():
            raise pwte2e.Failure("%s answered %s: %s" % (url, status, body[:300]))
        took.append(seconds)
    return statistics.median(took), meter.stop()[0] / count


def scrape_latency(bench, cpu_meter):
    t, args = bench.t, bench.args
    peer_exe = shutil.which("prometheus-snmp-exporter")
    if peer_exe is None:
        raise pwte2e.Skip("prometheus-snmp-exporter is not installed (scripts/install-deps.sh)")
    agent = t.start_snmpd(pwte2e.printer_mib_objects("KARVO BENCHMIB"), label="snmpd-export")
    config = t.artifact("bench-snmp.yml")
    with open(config, "w") as f:
        f.write(peer_module(agent.community))
    peer_port = t.free_port("tcp")
    log = open(t.artifact("bench-snmp-exporter.log"), "wb")
    peer = subprocess.Popen([peer_exe, "--config.file=" + config, "--web.listen-address=127.0.0.1:%d" % peer_port],
                            stdout=log, stderr=subprocess.STDOUT, preexec_fn=pwte2e._die_with_parent)
    log.close()
    try:
        exporter, port, pid = _start_exporter(t, "--allow-target", "127.0.0.1")
        ours_url = "http://127.0.0.1:%d/probe?%s" % (port, urllib.parse.urlencode(
            {"target": "snmp://%s@127.0.0.1:%d" % (agent.community, agent.port)}))
        peer_url = "http://127.0.0.1:%d/snmp?target=127.0.0.1:%d&module=printer" % (peer_port, agent.port)
        t.wait_until(lambda: _try(peer_url), timeout=30, what="prometheus-snmp-exporter answering")
        # Both read the same printer: a toner level of 80 of 100.
        body = _get(ours_url)[2]
        if 'kind="toner"' not in body or "printwatch_up" not in body or " 0.8\n" not in body:
            raise pwte2e.Failure("the probe read no toner: %s" % body)
        if "prtMarkerSuppliesLevel" not in _get(peer_url)[2]:
            raise pwte2e.Failure("the peer read no supplies")
        for url in (ours_url, peer_url):  # warm, unmeasured
            for _ in range(5):
                _get(url)
        count = 30
        ours, base, ours_cpu, base_cpu = [], [], [], []
        for i in range(args.rounds):
            sides = [(ours, ours_cpu, ours_url, pid), (base, base_cpu, peer_url, peer.pid)]
            for lat, cpu, url, p in (sides if i % 2 == 0 else reversed(sides)):
                median, per = _scrapes(url, count, p, cpu_meter)
                lat.append(median * 1000)
                cpu.append(per)
        bench.row("scrape of one SNMP printer vs. prometheus-snmp-exporter (median latency)", ours, base, "ms", 1.0,
                  "bash scripts/bench.sh --only export")
        bench.row("CPU per scrape of one SNMP printer vs. prometheus-snmp-exporter", ours_cpu, base_cpu, "ms CPU",
                  None, "bash scripts/bench.sh --only export")
        exporter.kill()
        t.wait_until(lambda: not t.unix_pids("pwtexport.exe"), timeout=30, what="pwtexport ended")
    finally:
        peer.terminate()
        peer.wait(timeout=20)


def _try(url):
    try:
        return _get(url)[1] == 200
    except OSError:
        return False


def _rss_mb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0


def fleet(bench, cpu_meter, model):
    """200 simulated printers, each its own printersim on its own port, in one /metrics
    within a 10 s scrape timeout; the same scrape with 20 of them first."""
    t, args = bench.t, bench.args
    small, large = 20, args.fleet_printers
    sims = []
    for k in range(large):
        sim = t.start_simulator(model, label="fleet%03d" % k)
        sim.control("set status=1000 toner=%d" % (10 + k % 90))
        sims.append(sim)
    t.install(model, "Fleet 000", "FLEET0:", simulator=sims[0], local_timer=1)

    def add(first, last):
        listing = os.path.join(t.drive_c, "fleet-%d.txt" % first)
        with open(listing, "w") as f:
            for k in range(first, last):
                f.write("Fleet %03d\t%s\n" % (k, sims[k].endpoint))
        r = t.run("bench_fleet.exe", "Fleet 000", t.windows_path(listing), timeout=600)
        if r.returncode != 0 or ("added %d" % (last - first)) not in r.stdout:
            raise pwte2e.Failure("bench_fleet: %s" % r)

    def measure(n, pid, port):
        url = "http://127.0.0.1:%d/metrics" % port
        times, cpus = [], []
        for _ in range(args.rounds):
            meter = cpu_meter([pid])
            seconds, status, body = _get(url, {"X-Prometheus-Scrape-Timeout-Seconds": "10"})
            cpu = meter.stop()[0]
            # The prefix may hold the printers of other figures too: only the fleet's count.
            up = sum(1 for line in body.splitlines()
                     if line.startswith('printwatch_up{printer="Fleet ') and line.endswith(" 1"))
            if status != 200 or up != n:
                raise pwte2e.Failure("%d printers, %d up in %.2f s" % (n, up, seconds))
            times.append(seconds)
            cpus.append(cpu / n)
        return times, cpus, _rss_mb(pid, "VmHWM")

    add(1, small)
    proc, port, pid = _start_exporter(t)
    _get("http://127.0.0.1:%d/metrics" % port)  # warm
    t_small, cpu_small, mem_small = measure(small, pid, port)
    add(small, large)
    # The first scrape of the new printers opens their channels; it is timed apart.
    first, _, body = _get("http://127.0.0.1:%d/metrics" % port, {"X-Prometheus-Scrape-Timeout-Seconds": "10"})
    opened = sum(1 for line in body.splitlines()
                 if line.startswith('printwatch_up{printer="Fleet ') and line.endswith(" 1"))
    print("    first scrape of %d printers (%d channels opened): %.2f s, %d up" % (large, large - small, first, opened),
          flush=True)
    t_large, cpu_large, mem_large = measure(large, pid, port)
    proc.kill()
    scale = large / small
    bench.row("fleet: %d printers in one /metrics vs. %d × %d printers (linear)" % (large, scale, small),
              [v * 1000 for v in t_large], [v * 1000 * scale for v in t_small], "ms", 1.0,
              "bash scripts/bench.sh --only fleet")
    bench.row("fleet: CPU per printer in one /metrics, %d vs. %d printers" % (large, small), cpu_large, cpu_small,
              "ms CPU", None, "bash scripts/bench.sh --only fleet")
    bench.row("fleet: exporter peak memory, %d vs. %d printers" % (large, small), [mem_large], [mem_small], "MB",
              None, "bash scripts/bench.sh --only fleet")
    if max(t_large) >= 10:
        raise pwte2e.Failure("a scrape of %d printers took %.1f s" % (large, max(t_large)))
