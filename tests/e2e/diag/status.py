# pwtdiag status against the simulated printer: the fields it was set to, the exit code of
# each severity, JSON lines that parse, and one record per change with --watch.
import json
import time

import pwte2e

MODEL = "LX-D1"
PRINTER = "Diag Laser"

with pwte2e.Test() as t:
    sim = t.start_simulator(MODEL)
    t.install(MODEL, PRINTER, "BARS1:", simulator=sim, local_timer="1")

    def status(env=None):
        return t.run("pwtdiag.exe", "status", "--printer", PRINTER, "--json", "--timeout", "30", timeout=90, env=env)

    cases = [  # simulator state, status number, severity, exit code
        ("set status=1000 toner=80", 1000, "ok", 0),
        ("set status=2004 toner=7", 2004, "warning", 1),
        ("set status=4002 toner=7", 4002, "error", 2),
    ]
    for state, number, severity, code in cases:
        sim.control(state)
        r = status()
        assert r.returncode == code, (state, r)
        record = json.loads(r.stdout.strip().splitlines()[-1])
        assert record["status"] == number and record["severity"] == severity, (state, record)
        assert record["message"], record
    assert record["toner"] == 7, record

    # pwtdiag alone sent the printer nothing, whatever the printer's state.
    assert sim.log() == [], sim.log()

    # From here on a status window watches the same printer.
    sim.control("set status=1000 toner=80")
    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    window = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)

    # The same status in the user's language: German texts for a German user.
    sim.control("set status=1000 toner=80")
    en = json.loads(status().stdout.strip())
    de = json.loads(status(env={"LANG": "de_DE.UTF-8"}).stdout.strip())
    assert en["status"] == de["status"] == 1000 and en["toner"] == de["toner"] == 80, (en, de)
    assert en["message"] != de["message"], (en, de)
    # The printer gone: no communication.
    sim.control("fault drop")
    r = status()
    assert r.returncode == 3, r
    assert json.loads(r.stdout.strip().splitlines()[-1])["status"] in (20, 30), r.stdout
    sim.control("fault none")

    # --watch: one record per change, none for a status that stays.
    watch = t.start("pwtdiag.exe", "status", "--printer", PRINTER, "--json", "--watch", label="watch")
    for state in ("set status=1000", "set status=2004", "set status=2004", "set status=1000"):
        sim.control(state)
        time.sleep(3)
    watch.kill()
    lines = [json.loads(l) for l in watch.output().splitlines() if l.startswith("{")]
    numbers = [l["status"] for l in lines]
    assert numbers == [1000, 2004, 1000], numbers

    # The window watched all along.
    assert window.answers() and mon.running()
    window.close()
    assert mon.wait(timeout=30) == 0
