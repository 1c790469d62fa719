"""Captures seeds for fuzz_ipp_response from a running ippeveprinter (CUPS's IPP
Everywhere printer): the bodies of its Get-Printer-Attributes and Get-Jobs responses, and
one whole HTTP response. Usage: python3 make_seeds.py PORT"""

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


port = int(sys.argv[1])
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ipp_response")
os.makedirs(here, exist_ok=True)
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
