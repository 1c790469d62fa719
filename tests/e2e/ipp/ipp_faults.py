"""The IPP link against servers that misbehave on purpose (no ippeveprinter, no root
needed): every status call ends within the library's 2 s limit with a failure, never a
made-up status, whether the server stalls, trickles, closes mid-response, sends a wrong
request ID, a truncated or oversized IPP response, collections nested too deep, or a
redirect; a well-formed answer after all that is read again."""

import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

MODEL = "EVE-3"
PRINTER = "IPP Faulty"


def value(tag, name, data):
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(data)) + data


def ipp_response(request_id, extra=b"", state=3):
    body = struct.pack(">BBHI", 1, 1, 0, request_id) + b"\x01"
    body += value(0x47, b"attributes-charset", b"utf-8") + value(0x48, b"attributes-natural-language", b"en")
    body += b"\x04" + value(0x23, b"printer-state", struct.pack(">i", state))
    body += value(0x44, b"printer-state-reasons", b"none")
    body += value(0x30, b"printer-supply", b"type=toner;unit=percent;maxcapacity=100;level=42;colorantname=black;")
    return body + extra + b"\x03"


def http(body, chunked=False):
    if chunked:
        return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
                b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n")
    return b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(body) + body


class Server:
    """Answers each request the way `mode` says."""

    def __init__(self, port):
        self.mode = "good"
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
            self.answer(c)
        except OSError:
            pass  # the library went away mid-answer, as it should from a slow server

    def answer(self, c):
        with c:
            data = b""
            while True:
                head, sep, rest = data.partition(b"\r\n\r\n")
                if sep:
                    length = int([l.split(b":")[1] for l in head.lower().split(b"\r\n")
                                  if l.startswith(b"content-length")][0])
                    if len(rest) >= length:
                        break
                chunk = c.recv(65536)
                if not chunk:
                    return
                data += chunk
            request_id = struct.unpack(">I", rest[4:8])[0]
            mode = self.mode
            good = ipp_response(request_id)
            if mode == "good":
                c.sendall(http(good, chunked=True))
            elif mode == "stall":
                time.sleep(6)
            elif mode == "trickle":
                for b in http(good):
                    c.sendall(bytes([b]))
                    time.sleep(0.05)
            elif mode == "close-mid":
                c.sendall(http(good)[:-20])
            elif mode == "wrong-id":
                c.sendall(http(ipp_response(request_id + 1)))
            elif mode == "truncated":
                c.sendall(http(good[:-9]))
            elif mode == "bad-length":
                # The last value's length runs past the end of the message.
                supply = b"type=toner;unit=percent;maxcapacity=100;level=42;colorantname=black;"
                at = len(good) - 1 - len(supply) - 2
                bad = good[:at] + b"\x7f\xff" + good[at + 2:]
                c.sendall(http(bad))
            elif mode == "deep":
                nest = value(0x34, b"media-col-ready", b"")
                for _ in range(20):
                    nest += value(0x4A, b"", b"m") + value(0x34, b"", b"")
                c.sendall(http(ipp_response(request_id, nest)))
            elif mode == "oversized":
                c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n" + b"\x00" * 65536)
            elif mode == "redirect":
                c.sendall(b"HTTP/1.1 307 Temporary Redirect\r\nLocation: ipp://10.0.0.9/ipp\r\n"
                          b"Content-Length: 0\r\n\r\n")
            elif mode == "no-state":
                c.sendall(http(ipp_response(request_id, state=0)))
            # Keep the connection as a slow server would, then let it go.
            time.sleep(0.2)


with pwte2e.Test() as t:
    t.require("pwtsetup.exe", "KXAPI.DLL")
    port = t.free_port()
    server = Server(port)
    t.install(MODEL, PRINTER, "IPP3:", endpoint="ipp://127.0.0.1:%d/ipp/print" % port)

    def status_call():
        start = time.time()
        r = kxcall(t, MODEL, PRINTER, "status")
        return int(r["result"]), r.get("reply", ""), time.time() - start

    # What a good answer gives and how long a call takes here (Wine's start included).
    result, reply, base = status_call()
    assert result == 1 and len(reply.split()) == 256, (result, reply)
    assert reply.split()[122] == "2A", reply  # toner 42 %

    for mode in ("stall", "trickle", "close-mid", "wrong-id", "truncated", "bad-length", "deep", "oversized",
                 "redirect", "no-state"):
        server.mode = mode
        result, reply, took = status_call()
        assert result < 0 and reply == "", (mode, result, reply)
        # The library's own limit is 2 s; the rest is the program's start, measured above.
        assert took < base + 2.5, (mode, took, base)
        print("%-10s result %d in %.1f s (a good call %.1f s)" % (mode, result, took, base))

    server.mode = "good"
    result, reply, _ = status_call()
    assert result == 1 and reply.split()[122] == "2A", (result, reply)
