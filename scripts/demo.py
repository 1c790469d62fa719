#!/usr/bin/env python3
"""The main job: a simulated printer, the driver's setup, and the status window watching it.

Run by scripts/demo.sh, which builds the tree, provides a display and a Wine prefix. The
printer goes through a few states; a screenshot of the desktop is written after each one
to build/artifacts/demo-*.png. With --interactive the window stays until it is closed.
"""
import argparse
import os
import socket
import subprocess
import sys
import time

MODEL = "LX-10"
PRINTER = "Office Laser"
PORT = "BARS1:"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wine(bindir, exe, *args, wait=True, timeout=120):
    cmd = ["wine", os.path.join(bindir, exe), *args]
    if not wait:
        return subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, timeout=timeout, capture_output=True, text=True)


def screenshot(artifacts, name):
    path = os.path.join(artifacts, f"demo-{name}.png")
    subprocess.run(["import", "-window", "root", path], check=False, stdin=subprocess.DEVNULL)
    print(f"screenshot: {path}")


def control(port, line):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall((line + "\n").encode())
        try:
            return s.recv(4096).decode(errors="replace").strip()
        except socket.timeout:
            return ""


def web_form(port, page, query):
    import urllib.request
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/{page}?{query}", timeout=10) as r:
            r.read()
    except OSError as e:
        print(f"ippeveprinter /{page}: {e}")


def ipp_demo(args, bindir, artifacts):
    """The status window watching ippeveprinter through the library's IPP link."""
    import tempfile
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "harness"))
    import pwte2e
    try:
        pwte2e._system_daemons(os.path.join(args.build, "wine"))
    except pwte2e.Skip as e:
        print(f"no IPP demo: {e}")
        return 1
    port = free_port()
    spool = tempfile.mkdtemp(prefix="ippeve-demo-")
    eve = subprocess.Popen(["ippeveprinter", "-p", str(port), "-M", "KARVO", "-m", MODEL, "-d", spool,
                            "Office IPP"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    endpoint = f"ipp://127.0.0.1:{port}/ipp/print"
    print(f"ippeveprinter: model {MODEL} at {endpoint}")
    try:
        time.sleep(2)
        r = wine(bindir, "pwtsetup.exe", "install", "--printer", PRINTER, "--port", "IPP1:", "--endpoint", endpoint,
                 "--local-timer", "2")
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        if r.returncode != 0:
            print(f"pwtsetup failed with {r.returncode}")
            return 1
        install = f"C:\\KARVO\\{MODEL}\\pwtmon.exe"
        cmd = ["wine", install, "/P", PRINTER]
        if not args.interactive:
            cmd = ["wine", "explorer", "/desktop=PrinterStatusDemo,1024x768", install, "/P", PRINTER]
        mon = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
        time.sleep(8)
        screenshot(artifacts, "ipp-ready")
        for page, query, name in (("media", "size1=iso_a4_210x297mm&type1=stationery&level1=0", "ipp-paper-empty"),
                                  ("media", "size1=iso_a4_210x297mm&type1=stationery&level1=250", "ipp-paper-back"),
                                  ("supplies", "supply0=25&supply1=4", "ipp-toner-low")):
            web_form(port, page, query)
            time.sleep(6)
            screenshot(artifacts, name)
        if args.interactive:
            print(f"close the status window to end the demo; levels and trays: http://127.0.0.1:{port}/")
            mon.wait()
        else:
            mon.terminate()
            mon.wait(timeout=10)
        return 0
    finally:
        eve.terminate()
        try:
            eve.wait(timeout=5)
        except subprocess.TimeoutExpired:
            eve.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--interactive", action="store_true")
    ap.add_argument("--ipp", action="store_true", help="watch an ippeveprinter instead of the simulator")
    args = ap.parse_args()
    bindir = os.path.join(args.build, "bin")
    artifacts = os.path.join(args.build, "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    if args.ipp:
        return ipp_demo(args, bindir, artifacts)

    sim = None
    sim_exe = os.path.join(bindir, "printersim.exe")
    tcp, ctl = free_port(), free_port()
    if os.path.exists(sim_exe):
        sim = wine(bindir, "printersim.exe", "--port", str(tcp), "--model", MODEL, "--control", str(ctl), wait=False)
        print(f"printersim: model {MODEL} on 127.0.0.1:{tcp}, control port {ctl}")
    else:
        print("printersim.exe is not built yet: the window will show a communication failure")

    try:
        r = wine(bindir, "pwtsetup.exe", "install", "--model", MODEL, "--printer", PRINTER, "--port", PORT,
                 "--endpoint", f"127.0.0.1:{tcp}", "--local-timer", "2")
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        if r.returncode != 0:
            print(f"pwtsetup failed with {r.returncode}")
            return 1
        install = f"C:\\KARVO\\{MODEL}\\pwtmon.exe"
        # On a bare virtual display no window manager draws frames; Wine's own desktop does.
        cmd = ["wine", install, "/P", PRINTER]
        if not args.interactive:
            cmd = ["wine", "explorer", "/desktop=PrinterStatusDemo,1024x768", install, "/P", PRINTER]
        mon = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
        time.sleep(8)
        if mon.poll() is not None:
            print(f"pwtmon ended with {mon.returncode} before a window was shown")
            screenshot(artifacts, "end")
            return 0 if mon.returncode == 0 else 1
        screenshot(artifacts, "ready")
        if sim is not None:
            for state, name in (("set status=4011", "manual-feed"), ("set status=2004 toner=5", "paper-low"),
                                ("set status=4002", "error"), ("set status=1000 toner=80", "ready-again")):
                try:
                    control(ctl, state)
                except OSError as e:
                    print(f"control port: {e}")
                time.sleep(6)
                screenshot(artifacts, name)
        if args.interactive:
            print("close the status window to end the demo")
            mon.wait()
        else:
            mon.terminate()
            mon.wait(timeout=10)
        return 0
    finally:
        if sim is not None:
            sim.terminate()
            try:
                sim.wait(timeout=5)
            except subprocess.TimeoutExpired:
                sim.kill()


if __name__ == "__main__":
    sys.exit(main())
