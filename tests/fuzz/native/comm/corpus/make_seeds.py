#!/usr/bin/env python3
"""Writes the seed inputs of the comm fuzz targets (run from this folder)."""


def tl(tag, content):
    n = len(content)
    if n < 128:
        length = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + length + content


PREFIX = bytes([0x2B, 0x06, 0x01, 0x04, 0x01, 0x9B, 0x3D, 0x01, 0x01, 0x03, 0x01, 0x08, 0x01, 0x01, 0x02])
OID = PREFIX + bytes([7, 7, 0, 4, 0x70, 0x77, 0, 0])


def message(pdu_tag, value, status=0):
    bindings = tl(0x30, tl(0x30, tl(0x06, OID) + value))
    pdu = bytes([2, 1, 1, 2, 1, status, 2, 1, 0]) + bindings
    return tl(0x30, bytes([2, 1, 0]) + tl(0x04, b"harbor") + tl(pdu_tag, pdu))


SEEDS = {
    "command_reply/snmp_answer": message(0xA2, tl(0x04, bytes([0x70, 0x77, 0, 0, 0, 0x77]) + bytes(18))),
    "command_reply/snmp_error": message(0xA2, tl(0x04, bytes(24)), 2),
    "command_reply/local_answer": bytes([0xFF, 0x77, 0xC3, 0x03]) + bytes(16),
    "printer_input/snmp_request": message(0xA0, bytes([5, 0])),
    "printer_input/local_command": bytes([0xFF, 0x77, 0xC3, 0x03]),
    "printer_input/control_lines": b'set status=4011 toner=50 host="PC1"\nfault model X\nget\n'
    b"at 1 set status=1000\non command 119 set toner=1\n",
    "printer_input/frame_send": b"KX\x05\x00" + (4).to_bytes(4, "little") + bytes([0xFF, 0x77, 0xC3, 0x03])
    + b"KX\x04\x00" + bytes(4),
}

for name, data in SEEDS.items():
    with open(name, "wb") as f:
        f.write(data)
