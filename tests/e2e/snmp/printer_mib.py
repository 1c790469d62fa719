# A printer that answers only the standard Host Resources and Printer MIBs, served by
# net-snmp's own snmpd with objects of this test: its states as the status window and
# pwtdiag show them, the agent stopped and back, and a community the agent does not know.
import json

import pwte2e

MODEL = "SN-40"
PRINTER = "Office MIB Laser"
OTHER = "Wrong Community Laser"
SECRET = "n0t-the-community"
IDC_STATUS_MESSAGE, IDC_PRNCONTROL_BTN_B = 382, 218  # resources/pwtres.h

DEV, PRT, INP, ALR = pwte2e.MIB_DEVICE, pwte2e.MIB_PRINTER, pwte2e.MIB_INPUT, pwte2e.MIB_ALERT
# Ready, toner 80 %, drum unit 60 %, a tray of A4 half full, an alert row that is an event.
OBJECTS = pwte2e.printer_mib_objects("Karvo " + MODEL)

with pwte2e.Test() as t:
    agent = t.start_snmpd(OBJECTS)
    t.install(MODEL, PRINTER, "MIB1:", endpoint=agent.endpoint, local_timer="1", network_timer="1")
    t.reg_set("HKLM\\Software\\Karvo\\PWT3", "log", 3)

    def status():
        r = t.run("pwtdiag.exe", "status", "--printer", PRINTER, "--json", "--timeout", "30", timeout=90)
        return r.returncode, json.loads(r.stdout.strip().splitlines()[-1])

    # Ready, with the toner and drum unit levels and the tray's paper.
    code, record = status()
    assert code == 0 and record["status"] == 1000, record
    assert record["toner"] == 80 and record["second"] == 60, record
    assert record["paper_level"] == 50 and record["paper_size"] == "A4" and record["tray"] == "Cassette 1", record

    mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
    win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    t.screenshot("ready", window=win)

    cases = [  # objects to set, status, severity, what the window says, consumables-low bits
        ([(PRT + ".2.1", "hex", "20"), (DEV + ".5.1", "integer", 3)], 2571, "warning",
         "Consumables are running low", 0x0040),  # lowToner: bit 2, 0x20 of the first octet
        ([(PRT + ".2.1", "hex", "10"), (DEV + ".5.1", "integer", 5)], 4241, "error", "Toner is empty", 0),
        ([(PRT + ".2.1", "hex", "00"), (DEV + ".5.1", "integer", 2), (INP + ".10.1.1", "integer", 0)], 4008,
         "error", "Paper tray is empty", 0),
        ([(INP + ".10.1.1", "integer", 125), (ALR + ".2.1.1", "integer", 3), (ALR + ".4.1.1", "integer", 6),
          (ALR + ".7.1.1", "integer", 501)], 4235, "error", "Top cover is open", 0),
        # Alert rows of RFC 3805 with statuses of their own, and conditions without words
        # of their own graded alike in every face.
        ([(ALR + ".4.1.1", "integer", 11), (ALR + ".7.1.1", "integer", 1109)], 4250, "error",
         "Waste toner box is full", 0),
        ([(ALR + ".2.1.1", "integer", 4), (ALR + ".7.1.1", "integer", 1107)], 2580, "warning",
         "Waste toner box nearly full", 0),
        ([(ALR + ".2.1.1", "integer", 3), (ALR + ".4.1.1", "integer", 10), (ALR + ".7.1.1", "integer", 1112)], 4251,
         "error", "Drum unit at end of life", 0x0001),
        ([(ALR + ".7.1.1", "integer", 4242)], 3010, "error", "Printer reports a problem", 0),
        # The alert an event now: hrDeviceStatus alone says warning, then down.
        ([(ALR + ".2.1.1", "integer", 5), (DEV + ".5.1", "integer", 3)], 2581, "warning",
         "Printer reports a warning", 0),
        ([(DEV + ".5.1", "integer", 5)], 3010, "error", "Printer reports a problem", 0),
        ([(DEV + ".5.1", "integer", 2), (ALR + ".2.1.1", "integer", 3), (ALR + ".4.1.1", "integer", 6),
          (ALR + ".7.1.1", "integer", 501)], 4235, "error", "Top cover is open", 0),
    ]
    for objects, number, severity, message, low in cases:
        for oid, kind, value in objects:
            agent.set(oid, kind, value)
        win.wait_text(IDC_STATUS_MESSAGE, equals=message, timeout=30)
        code, record = status()
        assert record["status"] == number and record["severity"] == severity, (message, record)
        assert record["message"] == message, record  # the tool says what the window says
        if number == 3010 and "alert" in str(objects):
            assert "The printer reports: alert 4242" in record["detail"], record
        assert int(str(record["consumables_low"]), 0) == low, (message, record)
        if number == 4008:
            assert record["paper_level"] == 0, record
        if low:
            # Consumables running low open the ordering window; it would hide the status.
            try:
                t.probe.find(exe="pwtorder.exe", visible=True, timeout=10).close()
            except pwte2e.Failure:
                pass
        t.screenshot("status-%d-%s" % (number, severity), window=win)

    # A status with control buttons: the standard MIB has no commands, the library refuses
    # the one pressed (nothing reaches the agent), and the window takes the path of a
    # printer that does not answer: the dummy status until the printer's status changes.
    agent.set(ALR + ".4.1.1", "integer", 8)
    agent.set(ALR + ".7.1.1", "integer", 812)  # the tray's paper size cannot be fed
    win.wait_text(IDC_STATUS_MESSAGE, equals="Paper size does not match", timeout=30)
    t.wait_until(lambda: win.control(IDC_PRNCONTROL_BTN_B)["visible"], timeout=20, what="button A shown")
    win.click(IDC_PRNCONTROL_BTN_B)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Printing", timeout=5)
    t.screenshot("command-refused", window=win)
    assert mon.running() and win.answers()

    # The alert gone: ready again.
    agent.set(ALR + ".2.1.1", "integer", 5)
    agent.set(ALR + ".7.1.1", "integer", 502)
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)
    log = t.read_text("C:\\PWT3.LOG")
    assert "the standard Printer MIB has no commands: refused" in log, log[-2000:]

    # The agent stopped: no connection, told alike by the window and the tool; started
    # again: ready.
    agent.stop()
    code, record = status()
    assert code == 3 and record["status"] in (20, 30), record
    win.wait_text(IDC_STATUS_MESSAGE, equals=record["message"], timeout=40)
    agent.start()
    win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=40)
    code, record = status()
    assert code == 0 and record["status"] == 1000, record

    # Another model starts answering at this address: the open window tells it at the next
    # poll, as a window opened now would; the model is compared whole, so a byte above
    # 0x7F after the name makes another model too. The right one back: ready again.
    for descr, kind in (("Karvo SN-41", "octet_str"), (("Karvo " + MODEL).encode().hex() + "a0", "hex")):
        agent.set(DEV + ".3.1", kind, descr)
        win.wait_text(IDC_STATUS_MESSAGE, equals="Wrong printer model", timeout=30)
        code, record = status()
        assert code == 3 and record["status"] == 40 and record["connection"] == "wrong-model", record
        agent.set(DEV + ".3.1", "octet_str", "Karvo " + MODEL)
        win.wait_text(IDC_STATUS_MESSAGE, equals="Ready", timeout=30)

    win.close()
    assert mon.wait(timeout=30) == 0

    # Without a community in the endpoint the driver's SnmpCommunity setting is taken
    # (setup leaves it out for such a printer: public, the community printers ship with).
    driver_key = "HKLM\\software\\KARVO\\PWT3\\Driver\\KARVO " + MODEL
    assert t.reg_value(driver_key, "SnmpCommunity") is None
    t.reg_set(driver_key, "SnmpCommunity", SECRET)
    assert status()[0] == 3
    t.reg_delete(driver_key, "SnmpCommunity")
    assert status()[0] == 0

    # A community the agent does not know: it drops the requests without a word.
    r = t.run("pwtsetup.exe", "install", "--model", MODEL, "--printer", OTHER, "--port", "MIB2:", "--endpoint",
              "snmp://%s@127.0.0.1:%d" % (SECRET, agent.port), "--network-timer", "1", "--dir", "C:\\KARVO\\other",
              timeout=120, check=True)
    assert SECRET not in r.stdout + r.stderr, r
    r = t.run("pwtdiag.exe", "status", "--printer", OTHER, "--json", "--timeout", "10", timeout=90)
    assert r.returncode == 3, r
    assert SECRET not in r.stdout + r.stderr, r
    record = json.loads(r.stdout.strip().splitlines()[-1])
    assert record["status"] in (20, 30) and record["connection"] == "no-agent-answer", r.stdout
    assert record["message"] == "The printer does not answer status queries", record
    assert "community" in record["detail"] and SECRET not in record["detail"], record
    # The window says the same.
    mon = t.start("C:\\KARVO\\other\\pwtmon.exe", "/P", OTHER)
    win = t.probe.find(title_contains=OTHER, exe="pwtmon.exe", visible=True, timeout=60)
    win.wait_text(IDC_STATUS_MESSAGE, equals="The printer does not answer status queries", timeout=40)
    t.screenshot("wrong-community", window=win)
    win.close()
    assert mon.wait(timeout=30) == 0
    trace = t.read_text("C:\\PWT3.LOG")
    assert "the SNMP community may be wrong" in trace, trace[-3000:]
    # The cause the library keeps for the printer is traced with its code.
    assert "%s: no answer from the SNMP agent" % OTHER in trace and "community (-16)" in trace, trace[-3000:]
    assert SECRET not in trace, "the community is in the trace log"
    assert "public" not in trace, "the default community is in the trace log"
