"""What the IPP tests share: an ippeveprinter whose device ID names the installed model,
the printer installed at its ipp:// endpoint without --model (the setup asks the printer),
and pwtdiag's JSON record of the printer's status."""

import json
import socket
import struct
import threading

IDOK = 1
IDC_HOST_LABEL = 213
IDC_PRNCONTROL_BTN_C, IDC_PRNCONTROL_BTN_B, IDC_PRNCONTROL_BTN_A = 217, 218, 219
IDC_STATUS_MESSAGE = 382
IDC_TONER_LEVEL = 339
IDC_SECOND_LEVEL = 364


def install(t, model, name, command=None, options=()):
    t.require("pwtsetup.exe", "KXAPI.DLL", "pwtmon.exe", "pwtdiag.exe")
    ipp = t.start_ipp_printer(model, command=command, options=options)
    r = t.run("pwtsetup.exe", "install", "--printer", name, "--port", "IPP1:", "--endpoint", ipp.endpoint,
              "--local-timer", "1", timeout=120, check=True)
    assert "installed %s:" % model in r.stdout, r
    assert t.reg_value("HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints", name) == ipp.endpoint
    return ipp


def status(t, name, timeout=30):
    """pwtdiag status --json: (exit code, the last record)."""
    r = t.run("pwtdiag.exe", "status", "--printer", name, "--json", "--timeout", str(timeout), timeout=timeout + 60)
    lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
    assert lines, r
    return r.returncode, json.loads(lines[-1])


def wait_status(t, name, predicate, what, timeout=40):
    return t.wait_until(lambda: (lambda rec: rec if predicate(rec) else None)(status(t, name)[1]),
                        timeout=timeout, what=what, interval=0.5)


def kxcall(t, model, name, *args):
    """One call of the installed KXAPI.DLL through tests/kxcall.exe: {key: value}."""
    import os
    exe = os.path.join(t.build, "tests", "kxcall.exe")
    r = t.run(exe, "C:\\KARVO\\%s\\KXAPI.DLL" % model, name, *args, timeout=60)
    assert r.returncode == 0, r
    return dict(l.split("=", 1) for l in r.stdout.splitlines() if "=" in l)


def value(tag, name, data):
    """One IPP attribute value as sent: tag, name, value."""
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(data)) + data


def http(body, chunked=False):
    if chunked:
        return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
                b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n")
    return b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(body) + body


class FakeIppServer:
    """An HTTP server on 127.0.0.1:port that reads one IPP request per connection (every
    request that comes on it, with keep_alive) and hands the socket and the request body
    to answer(c, body)."""

    keep_alive = False

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(8)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.client, args=(c,), daemon=True).start()

    def client(self, c):
        try:
            with c:
                data = b""
                while True:
                    head, sep, rest = data.partition(b"\r\n\r\n")
                    if sep:
                        length = int([l.split(b":")[1] for l in head.lower().split(b"\r\n")
                                      if l.startswith(b"content-length")][0])
                        if len(rest) >= length:
                            self.answer(c, rest[:length])
                            if not self.keep_alive:
                                return
                            data = rest[length:]
                            continue
                    chunk = c.recv(65536)
                    if not chunk:
                        return
                    data += chunk
        except OSError:
            pass  # the library went away mid-answer, as it should from a slow server
