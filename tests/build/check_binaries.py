#!/usr/bin/env python3
"""What ships runs on a clean Windows: the programs import only system DLLs (no compiler
runtime beside them), and no path of the machine that built them is inside any binary."""
import os
import subprocess
import sys

SYSTEM = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comctl32.dll",
          "comdlg32.dll", "version.dll", "winmm.dll", "winspool.drv", "ws2_32.dll", "wsock32.dll",
          "msvcrt.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "riched20.dll", "shlwapi.dll",
          # The system's TLS and certificate checks, for ipps:// printers.
          "secur32.dll", "crypt32.dll", "bcrypt.dll"}
SHIPPED = ["pwtmon.exe", "pwtorder.exe", "pwtmodel.dll", "pwtdiag.exe", "pwtsetup.exe", "KXAPI.DLL",
           "pwtrelay.dll", "pwttray.exe", "pwtsrun.exe", "printersim.exe", "pwt3enu.dll", "pwt3deu.dll",
           "pwt3snd.dll", "pwt3jpn.dll"]


def imports(path):
    for tool in ("i686-w64-mingw32-objdump", "x86_64-w64-mingw32-objdump"):
        out = subprocess.run([tool, "-p", path], capture_output=True, text=True)
        if out.returncode == 0:
            return [l.split()[-1].lower() for l in out.stdout.splitlines() if "DLL Name:" in l]
    raise RuntimeError("objdump cannot read %s" % path)


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    bindir = os.path.join(build, "bin")
    problems = []
    for name in SHIPPED:
        path = os.path.join(bindir, name)
        if not os.path.exists(path):
            problems.append("%s was not built" % name)
            continue
        foreign = [d for d in imports(path) if d not in SYSTEM]
        if foreign:
            problems.append("%s imports %s" % (name, ", ".join(foreign)))
        data = open(path, "rb").read()
        for root in {build, source, os.path.dirname(source)}:
            for form in (root, root.replace("/", "\\")):
                if form.encode() in data:
                    problems.append("%s holds the build path %s" % (name, form))
    for p in problems:
        print(p)
    print("%d binaries checked, %d problems" % (len(SHIPPED), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
