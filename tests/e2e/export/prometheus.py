# The exporter under Wine with three printers (the simulator and an snmpd agent installed,
# an ippeveprinter and the agent again probed), scraped by a real Prometheus server of
# this test: /metrics with the installed printers, /probe driven by relabelling; a toner
# share and a door_open condition read back through Prometheus's query API. Every
# exposition passes promtool, and none holds the SNMP community.
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request

import pwte2e
from exportlib import check_families, get, lint, probe_path, start_exporter, value

SIM_PRINTER = "Office Sim"
MIB_PRINTER = "Office MIB"
PORT_PRINTER = "Office Port"
SECRET = "s3cret-community"
ENDPOINTS = "HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints"

if shutil.which("prometheus") is None:
    raise SystemExit(77)

with pwte2e.Test(desktop=False) as t:
    sim = t.start_simulator("FS-1")
    sim.set(status=4235, toner=7)
    t.install("FS-1", SIM_PRINTER, "BARS1:", simulator=sim)
    # A colour printer's cyan toner beside the fixture's black one, named by its colorant.
    objects = pwte2e.printer_mib_objects("Karvo SN-40")
    S, C = pwte2e.MIB_SUPPLIES, "1.3.6.1.2.1.43.12.1.1"
    objects.update({S + ".3.1.4": ("integer", 2), S + ".4.1.4": ("integer", 3), S + ".5.1.4": ("integer", 3),
                    S + ".6.1.4": ("octet_str", "Toner C"), S + ".8.1.4": ("integer", 400),
                    S + ".9.1.4": ("integer", 120), C + ".4.1.2": ("octet_str", "cyan")})
    agent = t.start_snmpd(objects, community=SECRET)
    t.install("SN-40", MIB_PRINTER, "MIB1:", endpoint="snmp://%s@127.0.0.1:%d" % (SECRET, agent.port))
    # A printer whose endpoint is recorded under its port only, as an older setup left it.
    t.install("FS-1", PORT_PRINTER, "BARS2:", simulator=sim)
    t.reg_delete(ENDPOINTS, PORT_PRINTER)
    assert t.reg_value(ENDPOINTS, "BARS2:"), "the port's endpoint"
    try:
        ipp = t.start_ipp_printer("IPP-1")
        ipp.supplies(waste=10, toner=35)
    except pwte2e.Skip as e:
        print("no IPP printer: %s" % e)
        ipp = None
    # The trace log on, at the polling level: it must not learn the community either.
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 3)
    exporter, port = start_exporter(t, "--allow-target", "127.0.0.1")

    # /metrics: both installed printers, every condition, the toner share.
    status, text = get(port, "/metrics", headers={"X-Prometheus-Scrape-Timeout-Seconds": "8"})
    assert status == 200, (status, text)
    lint(t, text, "metrics")
    first_metrics = text
    assert value(text, "printwatch_up", printer=SIM_PRINTER) == 1, text
    assert value(text, "printwatch_up", printer=MIB_PRINTER) == 1, text
    assert value(text, "printwatch_up", printer=PORT_PRINTER) == 1, text
    assert value(text, "printwatch_printer_info", printer=SIM_PRINTER, model="FS-1", protocol="native") == 1, text
    assert value(text, "printwatch_printer_info", printer=MIB_PRINTER, protocol="snmp") == 1, text
    assert value(text, "printwatch_status_code", printer=SIM_PRINTER) == 4235, text
    assert value(text, "printwatch_condition", printer=SIM_PRINTER, condition="door_open") == 1, text
    assert value(text, "printwatch_condition", printer=SIM_PRINTER, condition="jam") == 0, text
    assert value(text, "printwatch_severity", printer=SIM_PRINTER, severity="error") == 1, text
    assert value(text, "printwatch_supply_level_ratio", printer=SIM_PRINTER, kind="toner") == 0.07, text
    assert value(text, "printwatch_supply_level_ratio", printer=MIB_PRINTER, kind="toner", colorant="black") == 0.8, text
    assert value(text, "printwatch_supply_level_ratio", printer=MIB_PRINTER, kind="toner", colorant="cyan") == 0.3, text
    assert value(text, "printwatch_supply_level_ratio", printer=MIB_PRINTER, kind="drum") == 0.6, text
    assert value(text, "printwatch_tray_level_ratio", printer=MIB_PRINTER, media="A4") == 0.5, text
    assert value(text, "printwatch_condition", printer=MIB_PRINTER, condition="door_open") == 0, text
    # The agent's one alert row, an event, in the alert table's own words.
    assert value(text, "printwatch_alert_active", printer=MIB_PRINTER, index="1", code="poweredUp",
                 severity="warningBinaryChangeEvent", group="generalPrinter") == 1, text
    assert value(text, "printwatch_alert_active", printer=SIM_PRINTER) is None, text
    assert SECRET not in text

    # /probe without installing: the agent given with its community, and the IPP printer.
    status, text = get(port, probe_path("snmp://%s@127.0.0.1:%d" % (SECRET, agent.port)))
    assert status == 200, (status, text)
    lint(t, text, "probe-snmp")
    assert SECRET not in text, text
    assert value(text, "printwatch_up", printer="snmp://127.0.0.1:%d" % agent.port) == 1, text
    assert value(text, "printwatch_printer_info", model="SN-40", protocol="snmp") == 1, text
    # Every supply and the alert rows of a probed printer too, as of an installed one.
    assert value(text, "printwatch_supply_level_ratio", kind="toner", colorant="cyan") == 0.3, text
    assert value(text, "printwatch_alert_active", code="poweredUp") == 1, text
    if ipp:
        status, text = get(port, probe_path(ipp.endpoint))
        assert status == 200, (status, text)
        lint(t, text, "probe-ipp")
        assert value(text, "printwatch_up") == 1, text
        assert value(text, "printwatch_supply_level_ratio", kind="toner") == 0.35, text
    # Nothing listens at the agent's port: down, told as refused, and what the library
    # traces of the failure does not hold the community it was given.
    closed = t.free_port("udp")
    status, text = get(port, probe_path("snmp://%s@127.0.0.1:%d" % (SECRET, closed)))
    assert status == 200 and value(text, "printwatch_up") == 0, text
    causes = [c for c in ("no_answer", "refused", "no_agent_answer", "timeout")
              if value(text, "printwatch_connection_failure", cause=c) == 1]
    assert causes == ["refused"], text
    lint(t, text, "probe-closed-port")
    # A target the exporter may not reach, and one that is no target: one line each.
    for target, why in [("ipp://10.1.2.3/ipp/print", "not allowed"), ("ftp://127.0.0.1/", "is not"),
                        ("snmp://%s@192.168.0.1" % SECRET, "not allowed")]:
        status, text = get(port, probe_path(target))
        assert status == 400 and why in text and text.count("\n") == 1 and SECRET not in text, (target, text)

    # A real Prometheus server: its own config, data and port, for a bounded time.
    work = tempfile.mkdtemp(prefix="prom-", dir=t.wine_root)
    prom_port = t.free_port("tcp")
    probe_targets = ["snmp://%s@127.0.0.1:%d" % (SECRET, agent.port)] + ([ipp.endpoint] if ipp else [])
    # The README's example rules, as a user would load them.
    rules = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "pwtexport",
                         "printwatch-alerts.yml")
    r = subprocess.run(["promtool", "check", "rules", rules], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    config = {
        "global": {"scrape_interval": "2s", "scrape_timeout": "2s", "evaluation_interval": "1s"},
        "rule_files": [rules],
        "scrape_configs": [
            {"job_name": "printers", "static_configs": [{"targets": ["127.0.0.1:%d" % port]}]},
            {"job_name": "probe", "metrics_path": "/probe",
             "static_configs": [{"targets": probe_targets}],
             "relabel_configs": [
                 {"source_labels": ["__address__"], "target_label": "__param_target"},
                 {"source_labels": ["__param_target"], "regex": "snmp://[^@]*@(.*)", "target_label": "instance",
                  "replacement": "snmp://$1"},
                 {"source_labels": ["__param_target"], "regex": "(ipp://.*)", "target_label": "instance"},
                 {"target_label": "__address__", "replacement": "127.0.0.1:%d" % port},
             ]},
        ],
    }
    # YAML is a superset of JSON.
    with open(os.path.join(work, "prometheus.yml"), "w") as f:
        json.dump(config, f)
    log = open(t.artifact("prometheus.log"), "wb")
    prom = subprocess.Popen(["prometheus", "--config.file=" + os.path.join(work, "prometheus.yml"),
                             "--storage.tsdb.path=" + os.path.join(work, "data"),
                             "--web.listen-address=127.0.0.1:%d" % prom_port, "--storage.tsdb.retention.time=1h"],
                            stdout=log, stderr=subprocess.STDOUT, preexec_fn=pwte2e._die_with_parent)
    log.close()
    try:
        def query(expr):
            url = "http://127.0.0.1:%d/api/v1/query?%s" % (prom_port, urllib.parse.urlencode({"query": expr}))
            try:
                with urllib.request.urlopen(url, timeout=5) as r:
                    answer = json.loads(r.read())
            except OSError:
                return None
            result = answer.get("data", {}).get("result", [])
            return [(s["metric"], float(s["value"][1])) for s in result] or None

        toner = t.wait_until(lambda: query('printwatch_supply_level_ratio{job="printers",printer="%s",kind="toner"}'
                                           % SIM_PRINTER), timeout=60, what="the toner share in Prometheus")
        assert toner[0][1] == 0.07, toner
        door = query('printwatch_condition{job="printers",printer="%s",condition="door_open"}' % SIM_PRINTER)
        assert door and door[0][1] == 1, door
        # The example rules see both: pending until their time is up.
        for alert in ("PrinterTonerLow", "PrinterDoorOpen"):
            pending = t.wait_until(lambda: query('ALERTS{alertname="%s",printer="%s",job="printers"}'
                                                 % (alert, SIM_PRINTER)), timeout=30, what=alert + " pending")
            assert pending[0][0]["alertstate"] == "pending", pending
        assert query('ALERTS{alertname="PrinterTonerLow",printer="%s"}' % MIB_PRINTER) is None
        # The simulator's door closes: Prometheus sees the condition go to 0.
        sim.set(status=1000)
        t.wait_until(lambda: (query('printwatch_condition{job="printers",printer="%s",condition="door_open"} == 0'
                                    % SIM_PRINTER)), timeout=30, what="door_open back to 0")
        probed = t.wait_until(lambda: query('printwatch_up{job="probe"} == 1'), timeout=60, what="probe jobs up")
        instances = sorted(m["instance"] for m, v in probed)
        assert "snmp://127.0.0.1:%d" % agent.port in instances, instances
        assert not ipp or ipp.endpoint in instances, instances
        every = query('{job=~"printers|probe"}')
        assert every and all(SECRET not in json.dumps(m) for m, v in every)
        mib_toner = query('printwatch_supply_level_ratio{job="probe",kind="toner"}')
        assert mib_toner, "no probed toner"
    finally:
        prom.terminate()
        try:
            prom.wait(timeout=20)
        except subprocess.TimeoutExpired:
            prom.kill()
        shutil.rmtree(work, ignore_errors=True)

    # write --file: the same exposition, whole, in a file for a textfile collector.
    r = t.run("pwtexport.exe", "write", "--file", "C:\\printers.prom", timeout=60)
    assert r.returncode == 0, r
    with open(os.path.join(t.drive_c, "printers.prom"), encoding="utf-8") as f:
        written = f.read()
    assert written.endswith("\n") and value(written, "printwatch_up", printer=SIM_PRINTER) == 1, written
    assert not [n for n in os.listdir(t.drive_c) if n.startswith("printers.prom.tmp")]
    lint(t, written, "write")

    # A printer that stops answering is up 0 within the scrape's time, never a stalled scrape.
    sim.fault("hang")
    start = time.monotonic()
    status, text = get(port, "/metrics", headers={"X-Prometheus-Scrape-Timeout-Seconds": "3"})
    took = time.monotonic() - start
    assert status == 200 and took < 3.5, (took, text)
    assert value(text, "printwatch_up", printer=SIM_PRINTER) == 0, text
    causes = [c for c in ("timeout", "no_answer") if value(text, "printwatch_connection_failure", printer=SIM_PRINTER,
                                                           cause=c) == 1]
    assert len(causes) == 1, text
    assert value(text, "printwatch_up", printer=MIB_PRINTER) == 1, text
    lint(t, text, "metrics-hang")
    # Every family with its type and labels, as the README's table has them: a renamed
    # metric or label fails here before it fails a user's dashboard.
    check_families(t, [first_metrics, text], os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                          "families.txt"))
    assert SECRET not in exporter.output()
    trace = t.read_text("C:\\PWT3.LOG")
    assert "KXAPI" in trace and SECRET not in trace, trace[-2000:]
