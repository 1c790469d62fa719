"""A printer reached over the network: the window's control commands go out on the
network channel as SNMP requests (the printer answers them over SNMP, which ends the
stopper), never as the 4-byte packets of a local printer."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402
from wincase import *  # noqa: E402,F401,F403

PRINTER = "Network Printer"

with pwte2e.Test() as t:
    p = Printer(t, "E2ENET", PRINTER, network=True, scenario="status_window.scn")
    proc = p.start()
    win = t.probe.find(title_contains=PRINTER, visible=True, timeout=40)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    p.sim.set(status=3000)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Paper size does not match", timeout=20)
    t.wait_until(lambda: win.control(IDC_PRNCONTROL_BTN_B)["enabled"], timeout=20, what="button A offered")

    before = len(p.sim.commands())
    win.click(IDC_PRNCONTROL_BTN_B)
    sent = t.wait_until(lambda: p.sim.commands()[before:], timeout=15, what="a command at the printer")
    # Button A, code 3 with command ID 0x77, as the SNMP request of the network channel.
    assert len(sent) == 1, sent
    assert "udp snmp" in sent[0] and sent[0].rstrip().endswith("07 07 00 04 70 77 00 00 05 00"), sent
    assert "tcp" not in sent[0], sent
    # The scenario turns the printer ready on the command; the window follows.
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=40)
    trace = p.trace()
    assert "SNMP answer of" in trace, "the command's answer did not reach the window"
    t.screenshot("answered", win)
    win.close()
    proc.wait(timeout=30)
    assert p.window_results() == [IDOK], p.window_results()
