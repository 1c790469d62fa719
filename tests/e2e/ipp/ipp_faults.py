"""The IPP link against servers that misbehave on purpose (no ippeveprinter, no root
needed): every status call ends within the library's 2 s limit with a failure, never a
made-up status, whether the server stalls, trickles, closes mid-response, sends a wrong
request ID, a truncated or oversized IPP response, collections nested too deep, or a
redirect; a printer without a queue at the path has a code of its own; a well-formed
answer after all that is read again. On a kept connection: an extra copy of an answer,
and a printer that closes the connection on a command it took. Also: a printer that will
not list its jobs, one that offers Resume-Printer, and an ipps:// value for a plain server."""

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


def ipp_response(request_id, extra=b"", state=3):
    body = struct.pack(">BBHI", 1, 1, 0, request_id) + b"\x01"
    body += value(0x47, b"attributes-charset", b"utf-8") + value(0x48, b"attributes-natural-language", b"en")
    body += b"\x04" + value(0x23, b"printer-state", struct.pack(">i", state))
    body += value(0x44, b"printer-state-reasons", b"none")
    body += value(0x30, b"printer-supply", b"type=toner;unit=percent;maxcapacity=100;level=42;colorantname=black;")
    return body + extra + b"\x03"


class Server(FakeIppServer):
    """Answers each request the way `mode` says."""

    def __init__(self, port):
        self.mode = "good"
        self.operations = []
        FakeIppServer.__init__(self, port)

    def answer(self, c, rest):
        request_id = struct.unpack(">I", rest[4:8])[0]
        operation = struct.unpack(">H", rest[2:4])[0]
        self.operations.append(operation)
        mode = self.mode
        good = ipp_response(request_id)
        if mode == "jobs-forbidden":
            # Printing, but Get-Jobs is refused with client-error-forbidden.
            if operation == 0x000A:
                c.sendall(http(struct.pack(">BBHI", 1, 1, 0x0401, request_id) + b"\x01" +
                               value(0x47, b"attributes-charset", b"utf-8") +
                               value(0x48, b"attributes-natural-language", b"en") + b"\x03"))
            else:
                c.sendall(http(ipp_response(request_id, state=4)))
        elif mode == "resumable":
            # A printer that lists Resume-Printer among its operations.
            ops = value(0x23, b"operations-supported", struct.pack(">i", 0x000B))
            ops += value(0x23, b"", struct.pack(">i", 0x0011))
            c.sendall(http(ipp_response(request_id, ops)))
        elif mode == "good":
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
        elif mode == "http-404":
            c.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        elif mode == "ipp-not-found":
            c.sendall(http(struct.pack(">BBHI", 1, 1, 0x0406, request_id) + b"\x01" +
                           value(0x47, b"attributes-charset", b"utf-8") +
                           value(0x48, b"attributes-natural-language", b"en") + b"\x03"))
        # Keep the connection as a slow server would, then let it go.
        time.sleep(0.2)


class KeepAliveServer(FakeIppServer):
    """Keeps each connection for the next request. Its first answer goes out twice, the
    copy a moment later; with close_on_cancel it closes the connection on a Cancel-Job
    without answering, as a printer may that took the command."""

    keep_alive = True

    def __init__(self, port):
        self.port = port
        self.doubled = False
        self.close_on_cancel = False
        self.connections = 0
        self.operations = []
        FakeIppServer.__init__(self, port)

    def client(self, c):
        self.connections += 1
        FakeIppServer.client(self, c)

    def answer(self, c, rest):
        request_id = struct.unpack(">I", rest[4:8])[0]
        operation = struct.unpack(">H", rest[2:4])[0]
        self.operations.append(operation)
        if operation == 0x0008 and self.close_on_cancel:
            c.shutdown(socket.SHUT_RDWR)
            return
        job = b"\x02" + value(0x21, b"job-id", struct.pack(">i", 7)) + value(0x23, b"job-state", struct.pack(">i", 5))
        c.sendall(http(ipp_response(request_id, job if operation == 0x000A else b"")))
        if not self.doubled:
            self.doubled = True
            time.sleep(0.2)
            c.sendall(http(ipp_response(request_id)))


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

    # A printer that answers but has no queue at the path says so in HTTP or in IPP:
    # the library's own code for it, which callers that do not know it read as a failure.
    KX_ERR_NOT_FOUND = -20
    for mode in ("http-404", "ipp-not-found"):
        server.mode = mode
        result, reply, _ = status_call()
        assert result == KX_ERR_NOT_FOUND and reply == "", (mode, result, reply)

    server.mode = "good"
    result, reply, _ = status_call()
    assert result == 1 and reply.split()[122] == "2A", (result, reply)

    # A printer that prints but will not list its jobs still has a status: printing.
    server.mode = "jobs-forbidden"
    result, reply, _ = status_call()
    assert result == 1 and reply.split()[18:20] == ["EA", "03"], (result, reply)  # 1002
    server.mode = "good"

    # Resume goes out as Resume-Printer only to a printer that lists it; Print Anyway never.
    server.mode = "resumable"
    del server.operations[:]
    r = kxcall(t, MODEL, PRINTER, "send", "FF", "77", "C3", "00")
    assert int(r["result"]) == 4 and r["answer"].startswith("FF 77 C3 00"), r
    assert server.operations == [0x000B, 0x0011], server.operations
    del server.operations[:]
    r = kxcall(t, MODEL, PRINTER, "send", "FF", "77", "C3", "03")
    assert int(r["result"]) == -12 and server.operations == [], (r, server.operations)
    server.mode = "good"

    # One process polling on a kept connection: a second copy of an answer costs that
    # connection, not every poll after it; and a command the printer took before it closed
    # the connection is not sent again.
    kept = KeepAliveServer(t.free_port())
    t.reg_set("HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints", PRINTER, "ipp://127.0.0.1:%d/ipp/print" % kept.port)
    r = kxcall(t, MODEL, PRINTER, "polls", "4")
    assert r["results"] == "1 1 1 1" and kept.connections == 2, (r, kept.connections)
    kept.close_on_cancel = True
    r = kxcall(t, MODEL, PRINTER, "send", "FF", "77", "C3", "01")
    assert int(r["result"]) < 0 and kept.operations.count(0x0008) == 1, (r, kept.operations)

    # An ipps:// value put into the registry by hand for this plain HTTP server: no TLS
    # handshake completes, so nothing is read: a failure within the limit, never a status.
    t.reg_set("HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints", PRINTER, "ipps://127.0.0.1:%d/ipp/print" % port)
    result, reply, took = status_call()
    assert result < 0 and reply == "" and took < base + 2.5, (result, reply, took, base)
