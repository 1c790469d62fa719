"""Captures seeds for fuzz_ipp_response from a running ippeveprinter (CUPS's IPP
Everywhere printer): the bodies of its Get-Printer-Attributes and Get-Jobs responses, and
one whole HTTP response. Usage: python3 make_seeds.py PORT. With "colour" in place of the
port it writes, without a printer, the supplies of a colour laser as both forms (supply
strings, marker lists) with reasons and alerts naming single supplies."""

import os
import socket
import struct
import sys


def request(op, req_id, port, attrs):
    b = struct.pack(">BBHI", 1, 1, op, req_id) + b"\x01"

    def put(tag, name, value):
        return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value

    b += put(0x47, b"attributes-charset", b"utf-8") + put(0x48, b"attributes-natural-language", b"en")
    b += put(0x45, b"printer-uri", b"ipp://127.0.0.1:%d/ipp/print" % port)
    for name, tag, value in attrs:
        b += put(tag, name, value)
    return b + b"\x03"


def post(port, body):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(b"POST /ipp/print HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/ipp\r\n"
                  b"Content-Length: %d\r\nConnection: close\r\n\r\n" % (port, len(body)) + body)
        # The printer keeps the connection open: the response ends where its length says.
        data = b""
        while True:
            head, sep, rest = data.partition(b"\r\n\r\n")
            if sep:
                length = [l.split(b":", 1)[1] for l in head.lower().split(b"\r\n") if l.startswith(b"content-length:")]
                if length and len(rest) >= int(length[0]):
                    return data
                if not length and data.endswith(b"\r\n0\r\n\r\n"):
                    return data
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


def body_of(response):
    head, _, rest = response.partition(b"\r\n\r\n")
    if b"chunked" not in head.lower():
        return rest
    out = b""
    while rest:
        size, _, rest = rest.partition(b"\r\n")
        n = int(size.split(b";")[0], 16)
        if n == 0:
            break
        out, rest = out + rest[:n], rest[n + 2:]
    return out


def colour_response():
    def put(tag, name, value):
        return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value

    def many(tag, name, values):
        return b"".join(put(tag, name if i == 0 else b"", v) for i, v in enumerate(values))

    def ints(name, values):
        return many(0x21, name, [struct.pack(">i", v) for v in values])

    b = struct.pack(">BBHI", 2, 0, 0, 7) + b"\x01" + put(0x47, b"attributes-charset", b"utf-8") + b"\x04"
    b += put(0x23, b"printer-state", struct.pack(">i", 3))
    b += many(0x44, b"printer-state-reasons", [b"magenta-toner-low-warning", b"marker-supply-empty-4-error",
                                               b"marker-waste-almost-full-report"])
    b += many(0x30, b"printer-supply", [
        b"index=1;class=receptacleThatIsFilled;type=wasteToner;unit=percent;maxcapacity=100;level=5;",
        b"index=2;class=supplyThatIsConsumed;type=toner;unit=percent;maxcapacity=100;level=8;colorantname=magenta;",
        b"index=3;type=toner;maxcapacity=2147483647;level=2147483646;colorantname=#FFFF00;",
        b"index=4;class=supplyThatIsConsumed;type=toner;unit=percent;maxcapacity=100;level=0;colorantname=cyan;",
        b"index=5;type=opc;unit=impressions;maxcapacity=0;level=-3;"])
    b += many(0x41, b"printer-supply-description", [b"Waste Toner Box", b"Magenta", b"Yellow", b"Cyan", b"Drum"])
    b += many(0x30, b"printer-alert", [b"code=markerTonerAlmostEmpty;group=markerSupplies;groupindex=2;"])
    b += many(0x42, b"marker-names", [b"Black", b"Cyan", b"Waste"])
    b += many(0x44, b"marker-types", [b"toner", b"toner", b"waste-toner"])
    b += many(0x42, b"marker-colors", [b"#000000", b"#00FFFF#FF00FF", b"none"])
    b += ints(b"marker-levels", [40, -3, 95]) + ints(b"marker-low-levels", [10, 10]) + ints(b"marker-high-levels", [90])
    return b + b"\x03"


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ipp_response")
os.makedirs(here, exist_ok=True)
if sys.argv[1] == "colour":
    with open(os.path.join(here, "colour.ipp"), "wb") as f:
        f.write(colour_response())
    sys.exit(0)
port = int(sys.argv[1])
status_attrs = [(b"requested-attributes", 0x44, b"all")]
seeds = {
    "printer-all.http": post(port, request(0x0B, 1, port, status_attrs)),
    "jobs.http": post(port, request(0x0A, 2, port, [(b"which-jobs", 0x44, b"all")])),
}
for name, response in seeds.items():
    with open(os.path.join(here, name.replace(".http", ".ipp")), "wb") as f:
        f.write(body_of(response))
with open(os.path.join(here, "printer-all.http"), "wb") as f:
    f.write(seeds["printer-all.http"])
