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


def show_status_icon(bindir, install):
    """Switches the printer's status icon on, as the preferences would, and starts the icon
    program in the demo's desktop: its icon sits in the taskbar of every later screenshot."""
    key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"
    listing = subprocess.run(["wine", "reg", "query", key, "/s"], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=60).stdout
    entry = None
    for line in listing.splitlines():
        if line.upper().startswith("HKEY_CURRENT_USER"):
            entry = line.strip()
        elif "Name" in line and PRINTER in line and entry:
            break
    else:
        print("the printer has no settings key yet: no status icon")
        return
    subprocess.run(["wine", "reg", "add", entry, "/v", "TrayIconEnable", "/t", "REG_DWORD", "/d", "1", "/f"],
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    tray = install.replace("pwtmon.exe", "pwttray.exe")
    subprocess.Popen(["wine", "explorer", "/desktop=PrinterStatusDemo,1024x768", tray, "/P", PRINTER],
                     stdin=subprocess.DEVNULL)
    print("status icon: switched on for %s" % PRINTER)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--interactive", action="store_true")
    args = ap.parse_args()
    bindir = os.path.join(args.build, "bin")
    artifacts = os.path.join(args.build, "artifacts")
    os.makedirs(artifacts, exist_ok=True)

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
        if not args.interactive:
            show_status_icon(bindir, install)
            time.sleep(4)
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
