"""The IPP link's TLS against servers of the test's own (no ippeveprinter, no root needed):
a certificate of a trusted authority for the host is trusted without a pin; one of the same
authority for another host is refused before a request goes out; a self-signed one is
pinned on first use by the library itself, and a different one later is refused as changed
(nothing read through it, the trace naming both fingerprints); a server that accepts and
never answers its hello, or one whose hello and certificate stop short of their end, fails
within the library's 2 s; a plain printer that answers
"upgrade required" is told as one that wants ipps://, by the library and by the setup."""

import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403
from ippscase import *  # noqa: E402,F401,F403

MODEL = "EVE-5"
ENDPOINTS = "HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints"
KX_ERR_CERT_CHANGED, KX_ERR_TLS, KX_ERR_TLS_REQUIRED = (kx_code(n) for n in ("KX_ERR_CERT_CHANGED", "KX_ERR_TLS", "KX_ERR_TLS_REQUIRED"))


def answer_ipp(c, rest):
    """Idle, toner at 42 %."""
    request_id = struct.unpack(">I", rest[4:8])[0]
    body = struct.pack(">BBHI", 1, 1, 0, request_id) + b"\x01"
    body += value(0x47, b"attributes-charset", b"utf-8") + value(0x48, b"attributes-natural-language", b"en")
    body += b"\x04" + value(0x23, b"printer-state", struct.pack(">i", 3))
    body += value(0x44, b"printer-state-reasons", b"none")
    body += value(0x30, b"printer-supply", b"type=toner;unit=percent;maxcapacity=100;level=42;colorantname=black;")
    c.sendall(http(body + b"\x03"))


class UpgradeRequired(FakeIppServer):
    def answer(self, c, rest):
        c.sendall(b"HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2, HTTP/1.1\r\nConnection: Upgrade\r\n"
                  b"Content-Length: 0\r\n\r\n")


def self_signed(folder, name):
    cert, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    r = subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=localhost"], capture_output=True)
    assert r.returncode == 0, r
    return cert, key


def openssl_fingerprint(cert):
    r = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"], capture_output=True,
                       text=True, check=True)
    return r.stdout.strip().split("=", 1)[1]


with pwte2e.Test(desktop=False) as t:
    t.require("pwtsetup.exe", "KXAPI.DLL")
    folder = t.artifact("ipps-faults-certificates")
    ca = SmallCa(folder)
    trust_root(t, ca)
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 0xFF)

    def install(printer, port, endpoint):
        r = t.run("pwtsetup.exe", "install", "--model", MODEL, "--printer", printer, "--port", port,
                  "--endpoint", endpoint, timeout=120, check=True)
        return r.stdout

    def call(printer, what="status"):
        start = time.time()
        r = kxcall(t, MODEL, printer, what)
        return int(r["result"]), r, time.time() - start

    # The authority's certificate for "localhost", reached as localhost: trusted, not pinned.
    good = TlsIppServer(t.free_port(), *ca.issue("localhost"), answer=answer_ipp)
    out = install("IPPS CA", "CA1:", "ipps://localhost:%d/ipp/print" % good.port)
    assert "from a trusted authority for the host" in out and "pinned" not in out, out
    result, r, base = call("IPPS CA")
    assert result == 1 and r["reply"].split()[122] == "2A" and r["failure"] == "", r  # toner 42 %
    assert t.reg_value(CERTIFICATES, "localhost:%d" % good.port) is None, "a valid certificate was pinned"

    # The same authority's certificate for another host: refused, no request sent.
    other = TlsIppServer(t.free_port(), *ca.issue("printer.example"), answer=answer_ipp)
    out = install("IPPS Other", "CA2:", "ipps://localhost:%d/ipp/print" % other.port)
    assert "not trusted (the certificate does not name the printer's host)" in out, out
    result, r, _ = call("IPPS Other")
    assert result == KX_ERR_TLS and r.get("reply", "") == "", r
    assert r["failure"] == "the certificate does not name the printer's host", r
    assert other.handshakes >= 1 and other.requests == 0, (other.handshakes, other.requests)
    assert t.reg_value(CERTIFICATES, "localhost:%d" % other.port) is None
    # Asked for its model, it is not trusted either: the setup says why and what to do.
    r = t.run("pwtsetup.exe", "install", "--printer", "IPPS Other 2", "--port", "CA3:", "--endpoint",
              "ipps://localhost:%d/ipp/print" % other.port, timeout=120)
    assert r.returncode != 0 and "does not trust" in r.stderr and "pwtsetup trust" in r.stderr, r
    assert other.requests == 0

    # A self-signed certificate the setup never saw (the endpoint written by hand): the
    # library pins it at its first use.
    cert_a, key_a = self_signed(folder, "first")
    own = TlsIppServer(t.free_port(), cert_a, key_a, answer=answer_ipp)
    install("IPPS Own", "OWN1:", "ipps://127.0.0.1:1/ipp/print")
    t.reg_set(ENDPOINTS, "IPPS Own", "ipps://127.0.0.1:%d/ipp/print" % own.port)
    pin_name = "127.0.0.1:%d" % own.port
    assert t.reg_value(CERTIFICATES, pin_name) is None
    result, r, _ = call("IPPS Own")
    assert result == 1, r
    first = openssl_fingerprint(cert_a)
    assert t.reg_value(CERTIFICATES, pin_name) == first
    # Another certificate on the same address: changed, no request on it, the pin kept.
    cert_b, key_b = self_signed(folder, "second")
    own.context.load_cert_chain(cert_b, key_b)
    served = own.requests
    for what in ("status", "deviceid"):
        result, r, _ = call("IPPS Own", what)
        assert result == KX_ERR_CERT_CHANGED, (what, r)
        assert r["failure"] == "the printer's certificate is not the one pinned for it", r
    assert own.requests == served, "a request went out on a connection with a changed certificate"
    assert t.reg_value(CERTIFICATES, pin_name) == first
    log = t.read_text("C:\\PWT3.LOG") or ""
    changed = [l for l in log.splitlines() if "certificate changed" in l]
    assert changed and first in changed[-1] and openssl_fingerprint(cert_b) in changed[-1], changed or log[-2000:]

    # Accepts, reads the hello, never answers: a failure within the limit.
    stalled = StalledTlsServer(t.free_port())
    t.reg_set(ENDPOINTS, "IPPS Own", "ipps://127.0.0.1:%d/ipp/print" % stalled.port)
    result, r, took = call("IPPS Own")
    assert result < 0 and r.get("reply", "") == "", r
    assert stalled.hellos >= 1, "no handshake reached the server"
    assert r["failure"] == "the server did not finish the TLS handshake in time", r
    assert took < base + 2.5, (took, base)
    print("stalled handshake: result %d in %.1f s (a good call %.1f s)" % (result, took, base))
    # The server's hello and certificate on their way, the last bytes never come.
    halfway = HalfwayTlsServer(t.free_port(), good.port)
    t.reg_set(ENDPOINTS, "IPPS Own", "ipps://127.0.0.1:%d/ipp/print" % halfway.port)
    result, r, took = call("IPPS Own")
    assert result == kx_code("KX_ERR_TIMEOUT") and r.get("reply", "") == "", r
    assert halfway.relayed > 200, "the server's first flight did not get through"
    assert took < base + 2.5, (took, base)
    print("handshake stalled halfway: result %d in %.1f s, %d bytes of it" % (result, took, halfway.relayed))

    # "Upgrade required" on plain IPP: the library's own code, and the setup names ipps://.
    upgrade = UpgradeRequired(t.free_port())
    port = upgrade.sock.getsockname()[1]
    install("IPP Upgrade", "UPG1:", "ipp://127.0.0.1:%d/ipp/print" % port)
    result, r, _ = call("IPP Upgrade")
    assert result == KX_ERR_TLS_REQUIRED and "ipps://" in r["failure"], r
    r = t.run("pwtsetup.exe", "install", "--printer", "IPP Upgrade 2", "--port", "UPG2:", "--endpoint",
              "ipp://127.0.0.1:%d/ipp/print" % port, timeout=120)
    assert r.returncode != 0 and "install it at ipps://127.0.0.1:%d/ipp/print" % port in r.stderr, r
