"""What the TLS tests share: ippeveprinter serving IPP over TLS from a key folder of the
test's own (-K; it makes a self-signed certificate there on its first start, a new one when
the folder is emptied), a small certificate authority made with the system's openssl, TLS
servers of the test's own (one that never finishes its handshake, one that serves IPP with a
certificate of that authority), and the prefix's trusted roots."""

import os
import socket
import ssl
import subprocess
import tempfile

import pwte2e
from ippcase import FakeIppServer

CERTIFICATES = "HKLM\\software\\KARVO\\KXAPIInfo\\Certificates"


def kx_code(name):
    """A KX_ERR_* code as the library's contract (kxapi/KxApiTypes.h) defines it."""
    import re
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "kxapi", "KxApiTypes.h")
    with open(header) as f:
        found = re.search(r"\b%s\s*=\s*(-?\d+)" % name, f.read())
    if not found:
        raise pwte2e.Failure("%s is not in KxApiTypes.h" % name)
    return int(found.group(1))


class TlsIppPrinter(pwte2e.IppPrinter):
    """An ippeveprinter with -K KEYS: IPP over TLS on its port, its web forms over HTTPS."""

    def __init__(self, test, model, make, port, command, spool, keys):
        super().__init__(test, model, make, port, command, spool)
        self.keys = keys

    @property
    def endpoint(self):
        return "ipps://127.0.0.1:%d/ipp/print" % self.port

    @property
    def pin_name(self):
        return "127.0.0.1:%d" % self.port

    def start(self):
        # ippeveprinter has no option for the key folder beside its print command: the
        # folder goes in front of the arguments the base class builds.
        original = subprocess.Popen

        def popen(args, *a, **kw):
            if args and args[0] == "ippeveprinter":
                args = [args[0], "-K", self.keys] + list(args[1:])
            return original(args, *a, **kw)

        subprocess.Popen = popen
        try:
            return super().start()
        finally:
            subprocess.Popen = original

    def new_key(self):
        """The printer reset: stopped, its certificate and key gone, started again with new ones."""
        self.stop()
        self.process.wait(timeout=20)
        for name in os.listdir(self.keys):
            os.remove(os.path.join(self.keys, name))
        self.start()

    def fingerprint(self):
        """The SHA-256 fingerprint of the certificate the printer presents now, as openssl prints it."""
        return presented_fingerprint(self.port)

    def _form(self, page, fields):
        import urllib.request
        query = "&".join("%s=%s" % (k, v) for k, v in fields.items())
        url = "https://127.0.0.1:%d/%s?%s" % (self.port, page, query)
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE  # the test's own printer, its certificate self-signed
        with urllib.request.urlopen(url, timeout=10, context=context) as r:
            if r.status != 200:
                raise pwte2e.Failure("ippeveprinter %s: HTTP %s" % (url, r.status))
            r.read()


def start_tls_printer(t, model, make="KARVO", command=None):
    pwte2e._system_daemons(os.path.join(t.build, "wine"))
    spool = tempfile.mkdtemp(prefix="ippeve-", dir=t.wine_root)
    keys = tempfile.mkdtemp(prefix="ippeve-keys-", dir=t.wine_root)
    return TlsIppPrinter(t, model, make, t.free_port(), command, spool, keys).start()


def presented_fingerprint(port, host="127.0.0.1"):
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    with socket.create_connection((host, port), timeout=10) as raw:
        with context.wrap_socket(raw) as s:
            der = s.getpeercert(binary_form=True)
    pem = ssl.DER_cert_to_PEM_cert(der)
    r = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256"], input=pem, capture_output=True,
                       text=True, check=True)
    return r.stdout.strip().split("=", 1)[1]


class SmallCa:
    """A certificate authority of the test's own, made with openssl: its root and server
    certificates it signs for the names asked."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.key = os.path.join(folder, "ca.key")
        self.cert = os.path.join(folder, "ca.crt")
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                      "-keyout", self.key, "-out", self.cert, "-days", "30", "-subj", "/CN=PWT Test Root",
                      "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")

    def _openssl(self, *args):
        r = subprocess.run(["openssl"] + list(args), capture_output=True, text=True)
        if r.returncode != 0:
            raise pwte2e.Failure("openssl %s: %s" % (args[0], r.stderr))

    def issue(self, name):
        """(certificate, key) files for a server called `name` (DNS name in its SAN)."""
        key = os.path.join(self.folder, name + ".key")
        csr = os.path.join(self.folder, name + ".csr")
        cert = os.path.join(self.folder, name + ".crt")
        ext = os.path.join(self.folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n" % name)
        self._openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                      "-out", csr, "-subj", "/CN=%s" % name)
        self._openssl("x509", "-req", "-in", csr, "-CA", self.cert, "-CAkey", self.key, "-CAcreateserial",
                      "-out", cert, "-days", "30", "-extfile", ext)
        return cert, key


def trust_root(t, ca):
    """The authority among the prefix's trusted roots (the machine's Root store)."""
    exe = os.path.join(t.build, "tests", "tlsroot.exe")
    r = t.run(exe, t.windows_path(ca.cert), timeout=60)
    assert r.returncode == 0, r


class StalledTlsServer(FakeIppServer):
    """Accepts connections, reads what the client sends and never answers: a TLS server
    that stalls in the middle of its handshake."""

    def __init__(self, port):
        self.port = port
        self.hellos = 0
        FakeIppServer.__init__(self, port)

    def client(self, c):
        try:
            with c:
                if c.recv(5)[:1] == b"\x16":  # a TLS handshake record: the client's hello
                    self.hellos += 1
                while c.recv(4096):
                    pass
        except OSError:
            pass


class HalfwayTlsServer(FakeIppServer):
    """Stands in front of a real TLS server: passes the client's hello on and the server's
    first flight back but for its last bytes, then stalls: a handshake that stops halfway,
    after the server's hello and certificate have begun to arrive."""

    def __init__(self, port, upstream_port):
        self.port = port
        self.upstream_port = upstream_port
        self.relayed = 0
        FakeIppServer.__init__(self, port)

    def client(self, c):
        try:
            with c, socket.create_connection(("127.0.0.1", self.upstream_port), timeout=10) as up:
                up.sendall(c.recv(65536))
                flight = b""
                up.settimeout(1)
                try:
                    while True:
                        chunk = up.recv(65536)
                        if not chunk:
                            break
                        flight += chunk
                except socket.timeout:
                    pass  # the server waits for the client's answer: its flight is whole
                c.sendall(flight[:-8])
                self.relayed += len(flight) - 8
                while c.recv(4096):
                    pass
        except OSError:
            pass


class TlsIppServer(FakeIppServer):
    """FakeIppServer behind TLS with a given certificate (self.context can be given another
    one while it runs); answer(c, body) as there. Counts handshakes and requests."""

    def __init__(self, port, cert, key, answer):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.reply = answer
        self.port = port
        self.handshakes = 0
        self.requests = 0
        FakeIppServer.__init__(self, port)

    def client(self, raw):
        try:
            c = self.context.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            return
        self.handshakes += 1
        FakeIppServer.client(self, c)

    def answer(self, c, body):
        self.requests += 1
        self.reply(c, body)
