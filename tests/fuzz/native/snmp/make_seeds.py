#!/usr/bin/env python3
"""Writes the seeds of the printer_mib target (and SNMP responses for the BER target of
comm/): the answers an agent gives to one poll, in the order the poll asks, honest and
not. Run from this folder."""
import os


def tl(tag, content):
    n = len(content)
    if n < 128:
        length = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + length + content


def integer(v):
    n = 1
    while not -(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1)):
        n += 1
    return v.to_bytes(n, "big", signed=True)


def oid_bytes(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytearray([arcs[0] * 40 + arcs[1]])
    for a in arcs[2:]:
        groups = [a & 0x7F]
        a >>= 7
        while a:
            groups.append(0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(reversed(groups))
    return bytes(out)


def key(text):
    return [int(a) for a in text.split(".")]


def message(bindings, request_id=1, version=1, status=0, index=0, community=b"public"):
    body = b"".join(tl(0x30, tl(0x06, oid_bytes(o)) + tl(t, v)) for o, t, v in bindings)
    pdu = tl(0x02, integer(request_id)) + tl(0x02, integer(status)) + tl(0x02, integer(index)) + tl(0x30, body)
    return tl(0x30, tl(0x02, integer(version)) + tl(0x04, community) + tl(0xA2, pdu))


DEV, PRT = "1.3.6.1.2.1.25.3.2.1", "1.3.6.1.2.1.25.3.5.1"
SUP, INP, ALR = "1.3.6.1.2.1.43.11.1.1", "1.3.6.1.2.1.43.8.2.1", "1.3.6.1.2.1.43.18.1.1"
COL = "1.3.6.1.2.1.43.12.1.1"
I, S, O = 0x02, 0x04, 0x06

MIB = {
    DEV + ".2.1": (O, oid_bytes("1.3.6.1.2.1.25.3.1.3")),
    DEV + ".2.2": (O, oid_bytes("1.3.6.1.2.1.25.3.1.5")),
    DEV + ".3.2": (S, b"Karvo LX-10\0\0"),
    DEV + ".5.2": (I, integer(3)),
    PRT + ".1.2": (I, integer(4)),
    PRT + ".2.2": (S, bytes([0x20, 0x10])),
    SUP + ".4.2.1": (I, integer(3)), SUP + ".5.2.1": (I, integer(3)), SUP + ".6.2.1": (S, b"Black Toner"),
    SUP + ".8.2.1": (I, integer(100)), SUP + ".9.2.1": (I, integer(-3)),
    SUP + ".4.2.2": (I, integer(3)), SUP + ".5.2.2": (I, integer(9)), SUP + ".8.2.2": (I, integer(20000)),
    SUP + ".9.2.2": (I, integer(12000)),
    INP + ".2.2.1": (I, integer(3)), INP + ".3.2.1": (I, integer(4)), INP + ".4.2.1": (I, integer(297000)),
    INP + ".5.2.1": (I, integer(210000)), INP + ".9.2.1": (I, integer(250)), INP + ".10.2.1": (I, integer(0)),
    INP + ".12.2.1": (S, b"iso_a4_210x297mm"),
    ALR + ".2.2.1": (I, integer(3)), ALR + ".4.2.1": (I, integer(6)), ALR + ".7.2.1": (I, integer(501)),
    ALR + ".2.2.2": (I, integer(4)), ALR + ".4.2.2": (I, integer(5)), ALR + ".7.2.2": (I, integer(4242)),
}
COLUMNS = [SUP + ".%d.2" % c for c in (4, 5, 6, 8, 9, 3)] + [INP + ".%d.2" % c for c in (2, 3, 4, 5, 9, 10, 12)] + \
          [ALR + ".%d.2" % c for c in (2, 4, 5, 7)] + [COL + ".4.2"]
BATCH = 20  # the columns the walk asks in one request

# A colour laser: four toners whose colorant rows are in another order, a drum counted in
# impressions, a waste box with little room left and its alert, a fuser.
COLOUR = dict(MIB)
for row, (cls, typ, colorant, desc, mx, lvl) in enumerate([
        (3, 3, 4, b"Black Toner", 100, 90), (3, 3, 2, b"Toner 2", 100, 8), (3, 3, 1, b"Toner 3", 100, 0),
        (3, 21, 3, b"Toner 4", 2147483647, 1073741823), (3, 9, 0, b"Drum Unit", 60000, 15000),
        (4, 4, 0, b"Waste Toner Box", 100, 5), (3, 15, 0, b"Fuser", -2, -3)], start=1):
    for col, value in ((3, colorant), (4, cls), (5, typ), (8, mx), (9, lvl)):
        COLOUR[SUP + ".%d.2.%d" % (col, row)] = (I, integer(value))
    COLOUR[SUP + ".6.2.%d" % row] = (S, desc)
for index, name in enumerate([b"cyan", b"magenta", b"yellow", b"black"], start=1):
    COLOUR[COL + ".4.2.%d" % index] = (S, name)
COLOUR.update({ALR + ".2.2.3": (I, integer(4)), ALR + ".4.2.3": (I, integer(11)), ALR + ".5.2.3": (I, integer(6)),
               ALR + ".7.2.3": (I, integer(1107))})


def after(mib, o):
    for k in sorted(mib, key=key):
        if key(k) > key(o):
            return k
    return None


def below(o, prefix):
    return key(o)[:len(key(prefix))] == key(prefix) and len(key(o)) > len(key(prefix))


def poll(mib, device_only=False):
    """The answers of an honest v2c agent, in the order the poll asks."""
    out = []
    cursor = DEV + ".2"
    while True:
        k = after(mib, cursor)
        out.append(message([(k, *mib[k])]))
        cursor = k
        if mib[k] == (O, oid_bytes("1.3.6.1.2.1.25.3.1.5")):
            break
    objects = [DEV + ".3.2"] + ([] if device_only else [DEV + ".5.2", PRT + ".1.2", PRT + ".2.2"])
    out.append(message([(o, *mib.get(o, (0x81, b""))) for o in objects]))
    if device_only:
        return out
    cursors = {c: c for c in COLUMNS}
    while cursors:
        answer, done = [], []
        for c, at in list(cursors.items())[:BATCH]:
            k = after(mib, at)
            if k is None:
                answer.append((at, 0x82, b""))
                done.append(c)
            else:
                answer.append((k, *mib[k]))
                if below(k, c):
                    cursors[c] = k
                else:
                    done.append(c)
        out.append(message(answer))
        for c in done:
            del cursors[c]
    return out


def frames(goal, messages):
    return bytes([goal]) + b"".join(len(m).to_bytes(2, "big") + m for m in messages)


good = poll(MIB)
wrong_types = dict(MIB)
wrong_types[PRT + ".2.2"] = (0x05, b"")
wrong_types[SUP + ".9.2.1"] = (0x41, integer(80))
wrong_types[INP + ".12.2.1"] = (I, integer(7))
endless = dict(MIB)
for i in range(3, 80):
    endless[ALR + ".7.2.%d" % i] = (I, integer(503))
# 8-byte INTEGER levels: level*100 overflows 64 bits (2^60 of 2^62 read 1 % that way).
huge = dict(MIB)
huge[SUP + ".9.2.1"] = (I, integer(1 << 60))
huge[SUP + ".8.2.1"] = (I, integer(1 << 62))
huge[INP + ".10.2.1"] = (I, integer((1 << 63) - 2))
huge[INP + ".9.2.1"] = (I, integer((1 << 63) - 1))
truncated = good[0][:-3]
oversized = bytes([good[0][0], good[0][1] + 9]) + good[0][2:]

def combined(mib, device="2"):
    """An honest v2c agent's answer to a poll that knows the printer's row: one GetBulk,
    the objects as non-repeaters, 8 rows of every column."""
    objects = [DEV + ".3." + device, DEV + ".5." + device, PRT + ".1." + device, PRT + ".2." + device,
               DEV + ".2." + device]
    answer = []
    for o in objects:
        k = after(mib, o[:o.rfind(".") + 1] + str(int(device) - 1))
        answer.append((k, *mib[k]))
    cursors = list(COLUMNS)[:BATCH]
    for _ in range(8):
        for i, c in enumerate(cursors):
            k = after(mib, c)
            if k is None:
                answer.append((c, 0x82, b""))
            else:
                answer.append((k, *mib[k]))
                cursors[i] = k
    return [message(answer)]


SEEDS = {
    "printer_mib/bulk_known_row": frames(2 | (2 << 2), combined(MIB)),
    "printer_mib/poll": frames(0, good),
    "printer_mib/colour": frames(0, poll(COLOUR)),
    "printer_mib/device_id": frames(1, poll(MIB, device_only=True)),
    "printer_mib/wrong_types": frames(0, poll(wrong_types)),
    "printer_mib/endless_table": frames(0, poll(endless)),
    "printer_mib/huge_levels": frames(0, poll(huge)),
    "printer_mib/stuck": frames(0, good[:4] + [good[3]] * 4),
    "printer_mib/truncated": frames(0, [truncated]),
    "printer_mib/v1_no_such_name": frames(0, good[:2] + [message([(DEV + ".5.2", 0x05, b"")] * 4, version=0,
                                                                 status=2, index=2)]),
    "../../comm/corpus/command_reply/snmp_walk_answer": good[-2],
    "../../comm/corpus/command_reply/snmp_truncated": truncated,
    "../../comm/corpus/command_reply/snmp_oversized": oversized,
    "../../comm/corpus/command_reply/snmp_exceptions": message([(DEV + ".3.2", 0x80, b""), (DEV + ".3.3", 0x82, b"")]),
}

for name, data in SEEDS.items():
    with open(os.path.join("corpus", name), "wb") as f:
        f.write(data)
