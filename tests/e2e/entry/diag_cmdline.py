# pwtdiag cmdline and langsection: the program's own parsing of what a support engineer
# pastes, including option files that are read and deleted or kept.
import os

import pwte2e

CASES = [
    (' /P5 "Laser" /M5 "LX-10" /R', {"P": "Laser", "M": "LX-10", "R": "1"}),
    (' /P "Laser" /M "LX-10" /R', {"P": "Laser", "M": "LX-10", "R": "1"}),
    (' /P7 "a"/b"c" /mon', {"P": 'a"/b"c"', "MON": "1"}),
    ('/P12 "printer name"', {"P": "printer name"}),
    ('/p "one" /P "two" /XYZ "unknown"', {"P": "two"}),
    ('/BE /BH "h" /BU "u" /BD "d"', {"BH": "h", "BU": "u", "BD": "d"}),
    ('/BE /BH "h" /BU "u" /BD "d" /BI "i"', {"BE": "1", "BH": "h", "BU": "u", "BD": "d", "BI": "i"}),
]


def parse(t, text):
    r = t.run("pwtdiag.exe", "cmdline", text, timeout=60, check=True)
    return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)


with pwte2e.Test(desktop=False) as t:
    for text, want in CASES:
        got = parse(t, text)
        assert got == want, (text, got, want)

    # /F is read and deleted, /A read and kept; with both, only /A counts.
    folder = t.unix_path("C:\\opt")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f.tmp"), "w", newline="\r\n") as f:
        f.write('/P "from F"\nno option on this line\n/J "say "hi" now"\n')
    with open(os.path.join(folder, "a.tmp"), "w", newline="\r\n") as f:
        f.write('/P "from A"\n/MON\n')
    got = parse(t, '/F "C:\\opt\\f.tmp" /A "C:\\opt\\a.tmp"')
    assert got.get("P") == "from A" and got.get("MON") == "1", got
    assert os.path.exists(os.path.join(folder, "f.tmp")) and os.path.exists(os.path.join(folder, "a.tmp"))
    got = parse(t, '/F "C:\\opt\\f.tmp"')
    assert got.get("P") == "from F" and got.get("J") == 'say "hi" now', got
    assert not os.path.exists(os.path.join(folder, "f.tmp"))

    with open(os.path.join(folder, "lang.ini"), "w", newline="\r\n") as f:
        f.write("[Language]\nENU=09,01\nDEU=07,01\n[ENU]\nResDll=enu.dll\n[DEU]\nResDll=deu.dll\n")
    for name in ("enu.dll", "deu.dll"):
        open(os.path.join(folder, name), "wb").close()
    for lang, want in (("0407", "DEU"), ("0409", "ENU"), ("0807", "DEU"), ("0411", "ENU")):
        r = t.run("pwtdiag.exe", "langsection", "C:\\opt\\lang.ini", lang, timeout=60, check=True)
        assert r.stdout.strip() == "section=" + want, (lang, r.stdout)
    os.remove(os.path.join(folder, "deu.dll"))
    r = t.run("pwtdiag.exe", "langsection", "C:\\opt\\lang.ini", "0407", timeout=60, check=True)
    assert r.stdout.strip() == "section=ENU", r.stdout
