"""pwtsetup install --endpoint takes only what the library can use: a value of no known
kind or a port outside 1..65535 is refused with one line and a
non-zero exit, and nothing is written; the known kinds are recorded as given."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pwte2e  # noqa: E402

ENDPOINTS = "HKLM\\software\\KARVO\\KXAPIInfo\\Endpoints"

with pwte2e.Test() as t:
    t.require("pwtsetup.exe")
    refused = [
        ("ftp://x", "--endpoint must be"),
        ("127.0.0.1:99999", "--endpoint must be"),
        ("127.0.0.1:", "--endpoint must be"),
        ("ipp://printer:0/ipp/print", "--endpoint must be"),
        ("snmp://@printer", "--endpoint must be"),
        ("ipps://printer:0/ipp/print", "--endpoint must be"),
    ]
    for n, (endpoint, reason) in enumerate(refused):
        model = "BAD%d" % n
        r = t.run("pwtsetup.exe", "install", "--model", model, "--printer", "P%d" % n, "--port", "X%d:" % n,
                  "--endpoint", endpoint, timeout=60)
        lines = [l for l in r.stderr.splitlines() if l.strip()]
        assert r.returncode != 0 and len(lines) == 1 and reason in lines[0], (endpoint, r)
        assert "installed" not in r.stdout, (endpoint, r)
        assert not os.path.exists(t.unix_path("C:\\KARVO\\%s" % model)), endpoint
        assert t.reg_value(ENDPOINTS, "P%d" % n) is None, endpoint
    # A secret never goes to the screen, not even in the refusal.
    r = t.run("pwtsetup.exe", "install", "--model", "BADC", "--printer", "PC", "--port", "XC:",
              "--endpoint", "snmp://hush@printer:99999", timeout=60)
    assert r.returncode != 0 and "hush" not in r.stdout + r.stderr, r

    # An ipps:// printer that does not answer yet is installed; its certificate is pinned
    # once it answers (ipps_status.py).
    accepted = ["127.0.0.1:9101", "ipp://[::1]:8631/ipp/print", "snmp://printer.lan", "ipps://127.0.0.1:1/ipp/print"]
    for n, endpoint in enumerate(accepted):
        r = t.run("pwtsetup.exe", "install", "--model", "OK%d" % n, "--printer", "Q%d" % n, "--port", "Y%d:" % n,
                  "--endpoint", endpoint, timeout=120)
        assert r.returncode == 0 and "installed OK%d" % n in r.stdout, (endpoint, r)
        assert t.reg_value(ENDPOINTS, "Q%d" % n) == endpoint, endpoint
