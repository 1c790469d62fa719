"""Every supply of a colour printer through the library (information class 103):
ippeveprinter's own colour model (four inks and a waste tank), then a colour laser's
toners, drum and waste box announced by its print command ("ATTR:" lines), with one colour
low by the printer's alert, one empty, and the waste box nearly full by its alert."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from ippcase import *  # noqa: E402,F401,F403

MODEL = "EVE-1"
PRINTER = "IPP Colour"
TONER, INK, DRUM, WASTE = 1, 2, 3, 7  # KX_SUPPLY_* of kxapi/KxApiTypes.h
OK, LOW, EMPTY, ALMOST_FULL = 0, 1, 2, 3
RECEPTACLE, COLOURED = 1, 2


def by_colorant(supplies):
    return {s["colorant"]: s for s in supplies if s["colorant"]}


with pwte2e.Test() as t:
    # The print command says what the file next to it holds, as the printer's new state.
    announce = t.scratch("ipp-supplies.txt")
    command = t.scratch("ipp-supplies.sh")
    with open(command, "w") as f:
        f.write("#!/bin/sh\ncat >/dev/null\ncat '%s' >&2\n" % announce)
    os.chmod(command, 0o755)
    ipp = install(t, MODEL, PRINTER, command=command, options=("-s", "10,10"))

    # The colour model's own supplies: inks by their colorant (black is sent first,
    # never taken for it by place), the waste tank as how full it is: its level is the
    # room left, 25 %.
    supplies = t.kx_supplies(MODEL, PRINTER)
    colours = by_colorant(supplies)
    assert len(supplies) == 5, supplies
    for colorant, rgb, level in (("black", "000000", 75), ("cyan", "00FFFF", 50), ("magenta", "FF00FF", 33),
                                 ("yellow", "FFFF00", 67)):
        s = colours[colorant]
        assert s["kind"] == INK and s["rgb"] == rgb and s["flags"] == COLOURED, s
        assert s["level"] == level and s["state"] == OK, s
    waste = [s for s in supplies if s["kind"] == WASTE]
    assert len(waste) == 1 and waste[0]["flags"] == RECEPTACLE and waste[0]["level"] == 75, supplies
    assert waste[0]["state"] == OK and waste[0]["name"] == "Ink Waste Tank", waste

    # A colour laser: cyan at 0, magenta low by the printer's alert on supply 4, the waste
    # box with 10 % room left and its own alert, the drum counted in impressions.
    alerts = ["code=markerTonerAlmostEmpty;severity=warning;group=markerSupplies;groupindex=4;",
              "code=markerWasteTonerReceptacleAlmostFull;severity=warning;group=markerSupplies;groupindex=1;"]
    with open(announce, "w") as f:
        f.write(pwte2e.colour_laser_announcement(black=80, cyan=0, magenta=8, yellow=60, waste_room=10, alerts=alerts))
    doc = t.scratch("ipp-supplies.pdf")
    with open(doc, "wb") as f:
        f.write(b"%PDF-1.0\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    ipp.submit(doc)
    supplies = t.wait_until(lambda: (lambda s: s if len(s) == 6 else None)(t.kx_supplies(MODEL, PRINTER)),
                            timeout=60, what="the colour laser's supplies", interval=1)
    colours = by_colorant(supplies)
    for colorant, level, state in (("black", 80, OK), ("cyan", 0, EMPTY), ("magenta", 8, LOW), ("yellow", 60, OK)):
        s = colours[colorant]
        assert s["kind"] == TONER and s["level"] == level and s["state"] == state, s
        assert s["name"] == colorant.capitalize() + " Toner", s
    waste = [s for s in supplies if s["kind"] == WASTE][0]
    assert waste["level"] == 90 and waste["state"] == ALMOST_FULL, waste
    drum = [s for s in supplies if s["kind"] == DRUM][0]
    assert drum["level"] == 75 and drum["state"] == OK and drum["rgb"] == "000000" and drum["flags"] == 0, drum

    # The printer's alert rows as the library hands them out (class 104), in the Printer
    # MIB's numbers and names.
    alerts = t.kx_alerts(MODEL, PRINTER)
    assert [(a["index"], a["code"], a["code_name"], a["severity_name"], a["group"], a["group_index"])
            for a in alerts] == [(1, 1104, "markerTonerAlmostEmpty", "warning", 11, 4),
                                 (2, 1107, "markerWasteTonerReceptacleAlmostFull", "warning", 11, 1)], alerts
    assert all(a["group_name"] == "markerSupplies" and a["severity"] == 4 for a in alerts), alerts
