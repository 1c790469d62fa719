# The exporter as a Windows service under Wine's service control manager: installed,
# started, scraped, stopped within 2 s and removed. A service lives only while a program of
# the prefix's session runs, so the simulator (a Wine program) keeps the session open.
import time

import pwte2e
from exportlib import get, lint, value

SC = "C:\\windows\\system32\\sc.exe"

with pwte2e.Test(desktop=False) as t:
    sim = t.start_simulator("FS-1")
    sim.set(status=4235, toner=40)
    t.install("FS-1", "Office Sim", "BARS1:", simulator=sim)
    port = t.free_port("tcp")

    def state():
        r = t.run(SC, "query", "pwtexport", timeout=30)
        for word in ("RUNNING", "STOPPED", "START_PENDING", "STOP_PENDING"):
            if word in r.stdout:
                return word
        return None if r.returncode else "?"

    r = t.run("pwtexport.exe", "service", "install", "--listen", "127.0.0.1:%d" % port, "--allow-target",
              "127.0.0.1", timeout=60)
    assert r.returncode == 0, r
    assert state() == "STOPPED", state()
    EVENT_SOURCE = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\pwtexport"
    assert t.reg_value(EVENT_SOURCE, "TypesSupported") == 7
    r = t.run(SC, "start", "pwtexport", timeout=30)
    assert r.returncode == 0, r
    t.wait_until(lambda: state() == "RUNNING", timeout=30, what="the service running")

    def scraped():
        try:
            return get(port, "/metrics", timeout=10)
        except OSError:
            return None

    status, text = t.wait_until(scraped, timeout=30, what="the service answering")
    assert status == 200, (status, text)
    lint(t, text, "service")
    assert value(text, "printwatch_condition", printer="Office Sim", condition="door_open") == 1, text
    status, text = get(port, "/probe?target=" + sim.endpoint)
    assert status == 200 and value(text, "printwatch_up") == 1, text

    # Stop: the manager reports STOPPED within 2 s of the request, even with scrapes
    # waiting on a printer that hangs: /metrics on the poll threads, and the probe, whose
    # channel is open, on the worker itself, in a library call.
    import threading
    sim.fault("hang")
    slow = [threading.Thread(target=scraped),
            threading.Thread(target=lambda: get(port, "/probe?target=" + sim.endpoint, timeout=15))]
    for s in slow:
        s.start()
    time.sleep(0.5)
    start = time.monotonic()
    r = t.run(SC, "stop", "pwtexport", timeout=30)
    assert r.returncode == 0, r
    t.wait_until(lambda: state() == "STOPPED", timeout=10, what="the service stopped", interval=0.05)
    took = time.monotonic() - start
    for s in slow:
        s.join(15)
    sim.fault("none")
    # sc itself takes part of this under Wine; the service's own share is what remains.
    assert took <= 2.5, took
    try:
        get(port, "/", timeout=2)
        raise pwte2e.Failure("the port still answers after the stop")
    except OSError:
        pass

    r = t.run("pwtexport.exe", "service", "uninstall", timeout=60)
    assert r.returncode == 0, r
    # Gone from the manager once the last handle to it is closed.
    t.wait_until(lambda: state() is None, timeout=20, what="the service removed")
    assert t.reg_value(EVENT_SOURCE, "TypesSupported") is None
    print("stop took %.2f s" % took)
