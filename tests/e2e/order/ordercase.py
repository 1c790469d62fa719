"""What the ordering tests share: a printer installed by the setup, its settings key as
pwtmon would have made it, option files, and orderpeek."""

import os
import subprocess

import pwte2e

ORDER_ITEMS = ["Toner", "Toner_Black", "Toner_Cyan", "Toner_Magenta", "Toner_Yellow",
               "Photoconductor_Unit", "Photoconductor_Unit_Black", "Photoconductor_Unit_Cyan",
               "Photoconductor_Unit_Magenta", "Photoconductor_Unit_Yellow", "Fuser_Unit",
               "Waste_Toner_Collector", "Transfer_Unit", "Fuser_Oil_Roll"]
SETTINGS_LIST = "HKCU\\software\\KARVO\\PWT3\\PWTData\\QRLTarget"
IDC_PRINTER, IDC_NOPOPUP, IDC_LIST, IDC_OPEN, IDC_RUN, IDC_CLOSE = 154, 156, 187, 390, 391, 1
BM_GETCHECK = 0x00F0

_entries = {}
_keys = [0]


class Printer:
    def __init__(self, t, model, name, settings_key=True, settings_name=None):
        self.t, self.model, self.name = t, model, name
        self.driver = "KARVO " + model
        self.order_key = "HKLM\\Software\\KARVO\\%s CO_URL" % self.driver
        self.folder = "C:\\KARVO\\" + model
        # The spooler knows the printer by its own name; a name with a server part reaches
        # it through the local computer's name.
        spool_name = name.split("\\")[-1]
        if spool_name not in _entries:
            t.install(model, spool_name, "BARS%d:" % (len(_entries) + 1), endpoint="127.0.0.1:9")
        _entries.setdefault(spool_name, len(_entries))
        _keys[0] += 1
        self.settings = "%s\\P%016d" % (SETTINGS_LIST, _keys[0])
        if settings_key:
            t.reg_set(self.settings, "Name", settings_name or name)

    def user_value(self, name):
        return self.t.reg_value(self.settings, name)

    def set_order(self, **values):
        """Order key values: str -> REG_SZ, int -> REG_DWORD, None -> deleted."""
        for k, v in values.items():
            if v is None:
                self.t.reg_delete(self.order_key, k)
            else:
                self.t.reg_set(self.order_key, k, v)


_files = [0]


def option_file(t, *lines):
    """An option file as pwtmon writes one; the folder's blank makes the harness quote it."""
    folder = os.path.join(t.drive_c, "order options")
    os.makedirs(folder, exist_ok=True)
    _files[0] += 1
    path = os.path.join(folder, "opts%d.txt" % _files[0])
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1252"))
    return path, "C:\\order options\\opts%d.txt" % _files[0]


def order_args(t, printer=None, model=None, flags=()):
    lines = []
    if printer is not None:
        lines.append('/P "%s"' % printer)
    if model is not None:
        lines.append('/M "%s"' % model)
    lines += list(flags)
    unix, win = option_file(t, *lines)
    return unix, ["/F", win]


def start_order(t, printer=None, model=None, flags=(), env=None):
    unix, args = order_args(t, printer, model, flags)
    return t.start("pwtorder.exe", *args, env=env), unix


def run_order(t, printer=None, model=None, flags=(), timeout=30):
    unix, args = order_args(t, printer, model, flags)
    r = t.run("pwtorder.exe", *args, timeout=timeout)
    if r.returncode != 0:
        raise pwte2e.Failure("pwtorder ended with %d" % r.returncode)
    if os.path.exists(unix):
        raise pwte2e.Failure("pwtorder left its option file %s" % unix)
    return r


def peek(t, *args, allow=(0,)):
    exe = os.path.join(t.build, "tests", "orderpeek.exe")
    p = subprocess.run(["wine", exe] + [str(a) for a in args], env=t.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, cwd=t.drive_c)
    if p.returncode not in allow:
        raise pwte2e.Failure("orderpeek %s: exit %d %s" % (" ".join(map(str, args)), p.returncode, p.stderr))
    return p.returncode, p.stdout.decode("cp1252", "replace").replace("\r", "").splitlines()


def rows(t, dialog):
    _, lines = peek(t, "rows", dialog.handle, IDC_LIST)
    return [tuple(l.split("\t")) for l in lines]


def columns(t, dialog):
    _, lines = peek(t, "columns", dialog.handle, IDC_LIST)
    return [int(w) for w in lines]


def string(t, printer, number):
    _, lines = peek(t, "string", printer.folder + "\\pwt3enu.dll", number)
    return lines[0]


def find_dialog(t, timeout=20, required=True):
    return t.probe.find(exe="pwtorder.exe", visible=True, timeout=timeout, required=required)


def no_dialog(t):
    return t.probe.absent(exe="pwtorder.exe")
