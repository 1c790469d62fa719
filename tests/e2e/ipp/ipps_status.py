"""An IPP Everywhere printer over TLS (ippeveprinter -K): installed at its ipps:// address,
its self-signed certificate pinned and shown by the setup (the fingerprint openssl sees);
ready with the levels of its supplies form (set over HTTPS); after a reset with a new key,
the changed certificate: no status, the library's own code, the trace naming both
fingerprints, the pin unchanged; `pwtsetup trust` pins the new one and it is ready again."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403
from ippscase import *  # noqa: E402,F401,F403

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export"))
from exportlib import get, probe_path, start_exporter, value  # noqa: E402

MODEL = "EVE-1"
PRINTER = "IPPS Printer"
KX_ERR_CERT_CHANGED = kx_code("KX_ERR_CERT_CHANGED")

with pwte2e.Test() as t:
    t.require("pwtsetup.exe", "KXAPI.DLL", "pwtmon.exe", "pwtdiag.exe")
    ipp = start_tls_printer(t, MODEL)
    first = ipp.fingerprint()

    # Installed without --model: the printer is asked over TLS, its certificate pinned.
    r = t.run("pwtsetup.exe", "install", "--printer", PRINTER, "--port", "IPPS1:", "--endpoint", ipp.endpoint,
              "--local-timer", "1", timeout=120, check=True)
    assert "installed %s:" % MODEL in r.stdout and "printer at %s" % ipp.endpoint in r.stdout, r
    assert "certificate of %s: SHA-256 %s, self-signed" % (ipp.pin_name, first) in r.stdout, r
    assert "pinned" in r.stdout, r
    assert t.reg_value(CERTIFICATES, ipp.pin_name) == first
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 0xFF)
    # The printer's plain IPP on the same port is installed as another printer (before a
    # window holds the files): trust has no certificate to pin for it.
    t.install(MODEL, "IPP Plain", "IPPP:", endpoint="ipp://127.0.0.1:%d/ipp/print" % ipp.port)
    r = t.run("pwtsetup.exe", "trust", "--printer", "IPP Plain", timeout=60)
    assert r.returncode != 0 and "not reached over ipps://" in r.stderr, r

    # Ready with the levels of its web form, read over TLS.
    ipp.supplies(waste=25, toner=64)
    code, rec = status(t, PRINTER)
    assert code == 0 and rec["status"] == 1000 and rec["toner"] == 64, rec
    ipp.supplies(waste=25, toner=4)
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 2571, "toner low over TLS")
    assert rec["toner"] == 4, rec
    ipp.supplies(waste=25, toner=64)

    # The same printer at its IPv6 loopback address is another address with a pin of its own.
    r = t.run("pwtsetup.exe", "install", "--model", MODEL, "--printer", "IPPS Six", "--port", "IPPS6:",
              "--endpoint", "ipps://[::1]:%d/ipp/print" % ipp.port, timeout=120, check=True)
    assert "certificate of [::1]:%d: SHA-256 %s, self-signed" % (ipp.port, first) in r.stdout, r
    assert t.reg_value(CERTIFICATES, "[::1]:%d" % ipp.port) == first
    code, rec = status(t, "IPPS Six")
    assert code == 0 and rec["status"] == 1000 and rec["toner"] == 64, rec

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    t.screenshot("ipps-ready", win)

    # The window's polls keep their TLS connection: five polls, at most one handshake.
    def trace():
        text = t.read_text("C:\\PWT3.LOG") or ""
        return pwte2e.polls_in_trace(text), text.count(" presents ")
    polls, handshakes = trace()
    assert handshakes >= 1, "no handshake in the trace log"
    t.wait_until(lambda: trace()[0] >= polls + 5, timeout=30, what="five polls of the window")
    assert trace()[1] - handshakes <= 1, (trace(), polls, handshakes)

    # The printer reset: a new key and certificate. Nothing is read through it.
    ipp.new_key()
    ipp.supplies(waste=25, toner=64)  # the reset brought its levels back to the defaults
    second = ipp.fingerprint()
    assert second != first
    r = kxcall(t, MODEL, PRINTER, "status")
    assert int(r["result"]) == KX_ERR_CERT_CHANGED and r.get("reply", "") == "", r
    r = kxcall(t, MODEL, PRINTER, "deviceid")
    assert int(r["result"]) == KX_ERR_CERT_CHANGED and r["id"] == "", r
    assert t.reg_value(CERTIFICATES, ipp.pin_name) == first, "the pin moved by itself"
    code, rec = status(t, PRINTER)
    assert code != 0 and rec["status"] != 1000, rec
    assert rec["message"] == "The printer's certificate has changed", rec
    assert "pwtsetup trust --printer" in rec["detail"], rec
    log = t.read_text("C:\\PWT3.LOG") or ""
    changed = [l for l in log.splitlines() if "certificate changed" in l]
    assert changed and first in changed[-1] and second in changed[-1], changed or log[-2000:]
    win.wait_text(IDC_STATUS_MESSAGE, equals="The printer's certificate has changed", timeout=30)
    t.screenshot("ipps-certificate-changed", win)

    # The administrator checked it: trust pins what the printer presents now.
    r = t.run("pwtsetup.exe", "trust", "--printer", PRINTER, timeout=60, check=True)
    assert "pinned the certificate of \"%s\" at %s: SHA-256 %s" % (PRINTER, ipp.pin_name, second) in r.stdout, r
    assert "in place of %s" % first in r.stdout, r
    assert t.reg_value(CERTIFICATES, ipp.pin_name) == second
    rec = wait_status(t, PRINTER, lambda r: r["status"] == 1000, "ready after trust")
    assert rec["toner"] == 64, rec
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)

    # The exporter's /probe reads the printer through the pin its install made, and pins
    # nothing for an address nobody installed (the same printer, named localhost).
    exporter, port = start_exporter(t, "--allow-target", "127.0.0.1", "--allow-target", "localhost")
    status_code, text = get(port, probe_path(ipp.endpoint))
    assert status_code == 200 and value(text, "printwatch_up") == 1, text
    assert value(text, "printwatch_printer_info", protocol="ipps") == 1, text
    assert value(text, "printwatch_supply_level_ratio", kind="toner") == 0.64, text
    unpinned = "ipps://localhost:%d/ipp/print" % ipp.port
    status_code, text = get(port, probe_path(unpinned))
    assert status_code == 200 and value(text, "printwatch_up") == 0, text
    assert value(text, "printwatch_connection_failure", cause="tls") == 1, text
    assert t.reg_value(CERTIFICATES, "localhost:%d" % ipp.port) is None
    exporter.kill()

    # Removed, the printer's pin goes with it (the plain printer at that address has no
    # use for it); the other address keeps its own.
    mon.kill()
    r = t.remove(MODEL, PRINTER)
    assert "removed the certificate pin of %s" % ipp.pin_name in r.stdout, r
    assert t.reg_value(CERTIFICATES, ipp.pin_name) is None
    assert t.reg_value(CERTIFICATES, "[::1]:%d" % ipp.port) == first
