#!/usr/bin/env python3
"""The main job: a simulated printer, the driver's setup, and the status window watching it.

Run by scripts/demo.sh, which builds the tree, provides a display and a Wine prefix. The
printer goes through a few states; a screenshot of the desktop is written after each one
to build/artifacts/demo-*.png, followed by the pop-up of a print job's monitor, the about
box, the preferences and the ordering dialog. With --interactive the window stays until
it is closed. --lang en|de|ja runs it as an English, German or Japanese user (Japanese:
code page 932, the Japanese module); the screenshots are then demo-LANG-*.png.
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
IDM_ABOUTBOX = 912


def probe(bindir, *args, timeout=60):
    """pwtprobe.exe: finds windows and presses their controls; the handle or lines it printed."""
    r = subprocess.run(["wine", os.path.join(bindir, "pwtprobe.exe"), *map(str, args)], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=timeout)
    return r.stdout.decode("utf-8", "replace").split() if r.returncode == 0 else []


def desktop_probe(bindir, *args, timeout=60):
    """pwtprobe.exe in the demo's own desktop, whose windows a probe outside it cannot see."""
    r = subprocess.run(["wine", "explorer", "/desktop=PrinterStatusDemo,1024x768", os.path.join(bindir, "pwtprobe.exe"),
                        *map(str, args)], stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return r.stdout.decode("utf-8", "replace").split() if r.returncode == 0 else []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wine(bindir, exe, *args, wait=True, timeout=120):
    cmd = ["wine", os.path.join(bindir, exe), *args]
    if not wait:
        return subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, timeout=timeout, capture_output=True, text=True)


SHOT_PREFIX = "demo"


def screenshot(artifacts, name):
    path = os.path.join(artifacts, f"{SHOT_PREFIX}-{name}.png")
    subprocess.run(["import", "-window", "root", path], check=False, stdin=subprocess.DEVNULL)
    print(f"screenshot: {path}")


def window_picture(bindir, artifacts, title, name):
    """The window alone, cut from a screenshot by its rectangle as the UI probe reads it:
    the picture the README shows (docs/status-window.png is a copy of demo-window.png)."""
    found = probe(bindir, "find", "--title-contains", title, "--visible", "--timeout-ms", "5000")
    rect = probe(bindir, "rect", found[0]) if found else []
    if len(rect) < 4:
        print(f"no window {title!r} to picture")
        return
    left, top, right, bottom = (int(v) for v in rect[:4])
    full = os.path.join(artifacts, f"{SHOT_PREFIX}-{name}-screen.png")
    path = os.path.join(artifacts, f"{SHOT_PREFIX}-{name}.png")
    subprocess.run(["import", "-window", "root", full], check=False, stdin=subprocess.DEVNULL)
    subprocess.run(["convert", full, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage", path],
                   check=False, stdin=subprocess.DEVNULL)
    os.remove(full)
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


def become_colour(port, spool, announce, **state):
    """The colour laser's supplies as the next print job announces them."""
    import pwte2e
    with open(announce, "w") as f:
        f.write(pwte2e.colour_laser_announcement(**state))
    doc = os.path.join(spool, "page.pdf")
    with open(doc, "wb") as f:
        f.write(b"%PDF-1.0\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    subprocess.run(["ipptool", "-T", "5", "-f", doc, f"ipp://127.0.0.1:{port}/ipp/print", "print-job.test"],
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def colour_states(port, spool, announce, artifacts, bindir):
    """Ready, one colour low, one empty, the waste box nearly full: a screenshot each (the
    ordering window that a low supply opens is closed first)."""
    alert = "code=%s;severity=warning;group=markerSupplies;groupindex=%d;"
    screenshot(artifacts, "colour-ready")
    for name, state in (
            ("colour-magenta-low", dict(magenta=8, alerts=[alert % ("markerTonerAlmostEmpty", 4)])),
            ("colour-cyan-empty", dict(magenta=8, cyan=0, alerts=[alert % ("markerTonerAlmostEmpty", 4),
                                                                  alert % ("markerTonerEmpty", 3)])),
            ("colour-waste-nearly-full", dict(waste_room=5, alerts=[alert % ("markerWasteTonerReceptacleAlmostFull", 1)]))):
        become_colour(port, spool, announce, **state)
        time.sleep(8)
        order = desktop_probe(bindir, "find", "--title", "Order Consumables", "--visible", "--timeout-ms", "3000")
        if order:
            desktop_probe(bindir, "close", order[0])
            time.sleep(2)
        screenshot(artifacts, name)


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
    # A colour laser: its print command announces the supplies written next to it.
    announce = os.path.join(spool, "supplies.txt")
    command = os.path.join(spool, "supplies.sh")
    with open(command, "w") as f:
        f.write("#!/bin/sh\ncat >/dev/null\ncat '%s' >&2\n" % announce)
    os.chmod(command, 0o755)
    extra = ["-c", command, "-f", "application/pdf"] if args.colour else []
    eve = subprocess.Popen(["ippeveprinter", "-p", str(port), "-M", "KARVO", "-m", MODEL, "-d", spool] + extra +
                           ["Office IPP"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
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
        if args.colour:
            become_colour(port, spool, announce)
        mon = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
        time.sleep(8)
        if args.colour:
            colour_states(port, spool, announce, artifacts, bindir)
        else:
            screenshot(artifacts, "ipp-ready")
        for page, query, name in [] if args.colour else (("media", "size1=iso_a4_210x297mm&type1=stationery&level1=0", "ipp-paper-empty"),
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


def show_status_icon(bindir, install):
    """Switches the printer's status icon on, as the preferences would, and starts the icon
    program in the demo's desktop: its icon sits in the taskbar of every later screenshot."""
    key = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"

    def settings_key():
        listing = subprocess.run(["wine", "reg", "query", key, "/s"], stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=60).stdout
        entry = None
        for line in listing.splitlines():
            if line.upper().startswith("HKEY_CURRENT_USER"):
                entry = line.strip()
            elif "Name" in line and PRINTER in line and entry:
                return entry
        return None

    # The status window makes the key when it starts, which in a prefix that starts its
    # services for the first time takes a while.
    deadline = time.time() + 90
    entry = settings_key()
    while entry is None and time.time() < deadline:
        time.sleep(1)
        entry = settings_key()
    if entry is None:
        print("the printer has no settings key after 90 s: no status icon")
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
    ap.add_argument("--ipp", action="store_true", help="watch an ippeveprinter instead of the simulator")
    ap.add_argument("--colour", action="store_true",
                    help="watch an ippeveprinter made a colour laser (four toners, a drum, a waste box)")
    # demo.sh has set the user's locale for the prefix already; here it names the pictures.
    ap.add_argument("--lang", choices=("en", "de", "ja"), default=None)
    args = ap.parse_args()
    global SHOT_PREFIX
    if args.lang:
        SHOT_PREFIX = f"demo-{args.lang}"
    bindir = os.path.join(args.build, "bin")
    artifacts = os.path.join(args.build, "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    if args.ipp or args.colour:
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
        # On a bare virtual display no window manager draws frames; Wine's own desktop does,
        # and every program of the prefix (the probe too) joins it.
        if args.interactive:
            subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/f"],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        else:
            for key, name, value in (("Explorer", "Desktop", "PrinterStatusDemo"),
                                     ("Explorer\\Desktops", "PrinterStatusDemo", "1024x768")):
                subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\" + key, "/v", name, "/d", value, "/f"],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        mon = subprocess.Popen(["wine", install, "/P", PRINTER], stdin=subprocess.DEVNULL)
        time.sleep(8)
        if mon.poll() is not None:
            print(f"pwtmon ended with {mon.returncode} before a window was shown")
            screenshot(artifacts, "end")
            return 0 if mon.returncode == 0 else 1
        if not args.interactive:
            show_status_icon(bindir, install)
            time.sleep(4)
        screenshot(artifacts, "ready")
        if not args.interactive:
            window_picture(bindir, artifacts, "Printer Status", "window")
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
            more_dialogs(bindir, artifacts, install, ctl if sim is not None else None)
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


def more_dialogs(bindir, artifacts, install, ctl):
    """The about box of the status window, the pop-up of a print job's monitor, the
    preferences and the ordering dialog, each in the demo's desktop."""
    window = probe(bindir, "find", "--exe", "pwtmon.exe", "--title-contains", PRINTER, "--visible")
    if window:
        probe(bindir, "sysmenu", window[0], IDM_ABOUTBOX)
        about = probe(bindir, "find", "--exe", "pwtmon.exe", "--title-contains", "Printwatch", "--visible",
                      "--timeout-ms", "10000")
        time.sleep(1)
        screenshot(artifacts, "about")
        if about:
            probe(bindir, "close", about[0])
        probe(bindir, "close", window[0])
        probe(bindir, "wait-gone", window[0], "--timeout-ms", "20000")
    if ctl is not None:
        # A job's monitor stays hidden until a status asks for the pop-up.
        control(ctl, "set status=4002")
        mon = subprocess.Popen(["wine", install, "/MON", "/P", PRINTER],
                               stdin=subprocess.DEVNULL)
        popup = probe(bindir, "find", "--exe", "pwtmon.exe", "--title-contains", PRINTER, "--visible",
                      "--timeout-ms", "30000")
        time.sleep(2)
        screenshot(artifacts, "popup")
        if popup:
            probe(bindir, "close", popup[0])
        control(ctl, "set status=1000")
        try:
            mon.wait(timeout=30)
        except subprocess.TimeoutExpired:
            mon.terminate()
    shoot_dialog(bindir, artifacts, "preferences", ["wine", install, "/E", "/P", PRINTER],
                 ["--exe", "pwtmon.exe", "--title-contains", PRINTER], 2)
    # pwtorder takes its options from a file, which it deletes; it wants the name quoted,
    # and Wine keeps the quotes only of an argument with a blank.
    folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "demo options")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "order.txt"), "w", newline="\r\n") as f:
        f.write(f'/P "{PRINTER}"\n/M "{MODEL}"\n/CO\n')
    shoot_dialog(bindir, artifacts, "order",
                 ["wine", f"C:\\KARVO\\{MODEL}\\pwtorder.exe", "/F", "C:\\demo options\\order.txt"],
                 ["--exe", "pwtorder.exe"], 1)


def shoot_dialog(bindir, artifacts, name, command, find, button):
    """Starts a program whose dialog is to be seen, takes its picture and closes it with
    the button given."""
    program = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    dialog = probe(bindir, "find", *find, "--visible", "--timeout-ms", "30000")
    time.sleep(2)
    screenshot(artifacts, name)
    if dialog:
        probe(bindir, "click", dialog[0], button)
    try:
        program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        program.terminate()

if __name__ == "__main__":
    sys.exit(main())
