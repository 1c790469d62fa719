# A colour laser that answers only the standard MIBs, served by net-snmp's snmpd: four
# toners whose colorant rows are in another order than the supplies, a drum unit counted
# in impressions, a waste toner box whose level is the room left in it, a fuser; then
# alerts on single supplies. Read through the library's supply records (class 103), the
# status window's bars and message, and pwtdiag's supplies.
import json

import pwte2e

MODEL = "SN-40"
PRINTER = "Colour MIB Laser"
S, A = pwte2e.MIB_SUPPLIES, pwte2e.MIB_ALERT
C = "1.3.6.1.2.1.43.12.1.1"  # prtMarkerColorantEntry
TONER, DRUM, FUSER, WASTE = 1, 3, 5, 7  # KX_SUPPLY_* of kxapi/KxApiTypes.h
OK, LOW, EMPTY, ALMOST_FULL, FULL = 0, 1, 2, 3, 4
IDC_STATUS_MESSAGE, IDC_TONER_COLOUR_FIRST = 382, 1700  # resources/pwtres.h

OBJECTS = pwte2e.printer_mib_objects("Karvo " + MODEL)
for key in [k for k in OBJECTS if k.startswith(S + ".")]:
    del OBJECTS[key]
ROWS = [  # index: class, type, colorant index, description, max capacity, level
    (1, 3, 3, 4, "Black Toner", 100, 90), (2, 3, 3, 2, "Toner 2", 100, 60), (3, 3, 3, 1, "Toner 3", 100, 55),
    (4, 3, 21, 3, "Toner 4", 2000, 1400), (5, 3, 9, 0, "Drum Unit", 60000, 15000),
    (6, 4, 4, 0, "Waste Toner Box", 100, 40), (7, 3, 15, 0, "Fuser", 150000, 30000),
]
for index, cls, kind, colorant, description, maxcapacity, level in ROWS:
    OBJECTS.update({
        S + ".3.1.%d" % index: ("integer", colorant), S + ".4.1.%d" % index: ("integer", cls),
        S + ".5.1.%d" % index: ("integer", kind), S + ".6.1.%d" % index: ("octet_str", description),
        S + ".8.1.%d" % index: ("integer", maxcapacity), S + ".9.1.%d" % index: ("integer", level),
    })
for index, name in enumerate(["cyan", "magenta", "yellow", "black"], start=1):
    OBJECTS[C + ".4.1.%d" % index] = ("octet_str", name)
# Two alert rows that are events (powered up) until the test makes them a supply's; an
# agent's objects are writable only when they were there from its start.
for row in (1, 2):
    OBJECTS.update({A + ".2.1.%d" % row: ("integer", 5), A + ".4.1.%d" % row: ("integer", 5),
                    A + ".5.1.%d" % row: ("integer", 0), A + ".7.1.%d" % row: ("integer", 503)})

with pwte2e.Test() as t:
    t.require("KXAPI.DLL", "pwtmon.exe", "pwtdiag.exe")
    agent = t.start_snmpd(OBJECTS)
    t.install(MODEL, PRINTER, "MIB2:", endpoint=agent.endpoint, local_timer="1", network_timer="1")

    supplies = t.kx_supplies(MODEL, PRINTER)
    assert [s["index"] for s in supplies] == list(range(1, 8)), supplies
    want = {  # index: kind, colorant, colour, level
        1: (TONER, "black", "000000", 90), 2: (TONER, "magenta", "FF00FF", 60), 3: (TONER, "cyan", "00FFFF", 55),
        4: (TONER, "yellow", "FFFF00", 70), 5: (DRUM, "", None, 25), 6: (WASTE, "", None, 60), 7: (FUSER, "", None, 20),
    }
    for s in supplies:
        kind, colorant, rgb, level = want[s["index"]]
        assert s["kind"] == kind and s["colorant"] == colorant and s["level"] == level, s
        assert (s["rgb"] == rgb) if rgb else not s["flags"] & 2, s
        assert s["state"] == OK, s
    assert supplies[5]["flags"] & 1, "the waste box is a receptacle: %s" % supplies[5]

    # The window: a bar per colour, C, M, Y, K, each read out with its level.
    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    want = ["Cyan toner 55 %", "Magenta toner 60 %", "Yellow toner 70 %", "Black toner 90 %"]
    t.wait_until(lambda: [win.text(IDC_TONER_COLOUR_FIRST + i) for i in range(4)] == want, timeout=40,
                 what="a bar per colour", interval=0.5)
    t.screenshot("colour-ready", win)

    # Alerts on single supplies (prtAlertGroup 11, prtAlertGroupIndex the supply's row):
    # magenta almost empty, then cyan empty and the waste box almost full.
    cases = [
        ([(1, 3, 11, 2, 1104)], {2: LOW}),
        ([(1, 4, 11, 3, 1101), (2, 3, 11, 6, 1107)], {3: EMPTY, 6: ALMOST_FULL}),
    ]
    for alerts, states in cases:
        for row, severity, group, index, code in alerts:
            agent.set(A + ".2.1.%d" % row, "integer", severity)
            agent.set(A + ".4.1.%d" % row, "integer", group)
            agent.set(A + ".5.1.%d" % row, "integer", index)
            agent.set(A + ".7.1.%d" % row, "integer", code)

        def told():
            s = t.kx_supplies(MODEL, PRINTER)
            return s if {x["index"]: x["state"] for x in s} == {i: states.get(i, OK) for i in range(1, 8)} else None

        t.wait_until(told, timeout=30, what="states %s" % states, interval=1)

    # The window and the tool name the supplies: cyan empty first, then the nearly full box
    # (magenta's alert row now tells of cyan).
    win.wait_text(IDC_STATUS_MESSAGE, contains="The cyan toner is empty", timeout=30)
    message = win.text(IDC_STATUS_MESSAGE).replace("\r\n", "\n").split("\n")
    assert message == ["The cyan toner is empty", "The waste toner box is nearly full"], message
    try:
        t.probe.find(exe="pwtorder.exe", visible=True, timeout=10).close()
    except pwte2e.Failure:
        pass
    t.screenshot("colour-alerts", win)
    r = t.run("pwtdiag.exe", "status", "--printer", PRINTER, "--json", "--timeout", "30", timeout=90)
    record = json.loads(r.stdout.strip().splitlines()[-1])
    by_label = {s["label"]: s for s in record["supplies"]}
    assert by_label["Cyan toner"]["empty"] and by_label["Waste toner box"]["low"], record
    assert not by_label["Magenta toner"]["low"] and not by_label["Magenta toner"]["empty"], record
    assert by_label["Waste toner box"]["receptacle"] and by_label["Waste toner box"]["level"] == 60, record
    assert by_label["Fuser unit"]["level"] == 20 and by_label["Drum unit"]["level"] == 25, record
    assert record["toner"] == 90, "today's toner key is the black toner: %s" % record
