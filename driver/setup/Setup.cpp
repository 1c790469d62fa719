// pwtsetup: the driver's setup for one printer model. It writes the machine keys and the
// model's profile, copies the programs and modules into the install folder, adds the
// driver and the printer to the spooler, and records the simulator endpoint the
// communication library connects to; `remove` undoes all of it.
#include <winsock2.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxEndpoint.h"
#include "kxapi/PrinterLink.h"
#include "kxapi/TlsPins.h"
#include "kxapi/TlsStream.h"
#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "status/DecodedStatusOf.h"
#include "status/StatusInfo.h"

namespace {

// Each value here is an endpoint text. Install records it twice, under the printer's name and
// under its port's name, and Remove takes both away.
const char kEndpointsKey[] = "software\\KARVO\\KXAPIInfo\\Endpoints";
const char kKxInfoKey[] = "software\\KARVO\\KXAPIInfo";

// What is copied from beside pwtsetup.exe; the first entries must be there.
const char* const kRequired[] = {"pwtmon.exe", "pwt3enu.dll"};
// A missing one is noted and skipped by Install, but one that is there and cannot be copied still
// ends the installation.
const char* const kOptional[] = {"pwtorder.exe", "pwtmodel.dll", "KXAPI.DLL",    "pwtrelay.dll", "pwttray.exe",
                                 "pwtsrun.exe",  "pwt3deu.dll",  "pwt3snd.dll",  "pwtdiag.exe",  "pwtsetup.exe",
                                 "pwt3jpn.dll"};

// What the command line gave, before any command has judged it. The timers stay text because they
// are written to the registry as text; snmpPort 0 means none was given.
struct Options {
    std::string command, model, printer, port, endpoint, dir;
    bool network = false;
    int snmpPort = 0;
    std::string localTimer = "5", networkTimer = "15";
    std::vector<std::pair<std::string, std::string>> ini;  // "SECTION:KEY" -> value
    std::vector<std::pair<std::string, std::string>> reg;  // driver key REG_SZ values
    bool keepFiles = false;
};

// `fmt` goes to fprintf with `arg` as its one argument, so it may hold at most one %s and a
// literal percent sign must be doubled. An `err` of 0 prints no error number. The result is the
// exit code 1, which lets callers write "return Fail(...)".
int Fail(const char* fmt, const char* arg = "", DWORD err = 0) {
    std::fprintf(stderr, "pwtsetup: ");
    std::fprintf(stderr, fmt, arg);
    if (err) std::fprintf(stderr, " (error %lu)", static_cast<unsigned long>(err));
    std::fprintf(stderr, "\n");
    return 1;
}

// Returns 2, so a caller can tell a wrong command line from a failed installation, which gives 1.
int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  pwtsetup install --model M --printer P --port PORT --endpoint HOST:TCPPORT\n"
                 "                   [--network] [--snmp-port N] [--dir FOLDER]\n"
                 "  pwtsetup install [--model M] --printer P --port PORT --endpoint ipp[s]://HOST[:PORT]/PATH\n"
                 "  pwtsetup install --model M --printer P --port PORT --endpoint snmp://[COMMUNITY@]HOST[:PORT]\n"
                 "                   [--local-timer S] [--network-timer S]\n"
                 "                   [--ini SECTION:KEY=VALUE]... [--reg NAME=VALUE]...\n"
                 "  pwtsetup remove --model M --printer P [--keep-files]\n"
                 "  pwtsetup trust --printer P\n"
                 "SECTION MODEL in --ini stands for the model's own section. Without --model the\n"
                 "printer is asked for its model. An ipps:// printer's certificate is pinned at install;\n"
                 "trust pins the one it presents now (after a reset), once you have checked it.\n");
    return 2;
}

// Splits at the first '=', so "A=b=c" gives "A" and "b=c". An empty right side is accepted, an
// empty name is not.
bool SplitAssign(const std::string& text, std::string& left, std::string& right) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    left = text.substr(0, eq);
    right = text.substr(eq + 1);
    return true;
}

// Only the form of the options is checked here; which of them a command needs is decided by
// Install, Remove and Trust. False leads main to the usage text.
bool ParseArgs(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as the value, whatever it looks like, and moves `i` past it
        // so that the loop does not read it as an option.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--model") { if (!next(o.model)) return false; }
        else if (a == "--printer") { if (!next(o.printer)) return false; }
        else if (a == "--port") { if (!next(o.port)) return false; }
        else if (a == "--endpoint") { if (!next(o.endpoint)) return false; }
        else if (a == "--dir") { if (!next(o.dir)) return false; }
        else if (a == "--network") o.network = true;
        else if (a == "--keep-files") o.keepFiles = true;
        else if (a == "--snmp-port") { if (!next(v)) return false; o.snmpPort = std::atoi(v.c_str()); }
        else if (a == "--local-timer") { if (!next(o.localTimer)) return false; }
        else if (a == "--network-timer") { if (!next(o.networkTimer)) return false; }
        else if (a == "--ini" || a == "--reg") {
            std::string l, r;
            if (!next(v) || !SplitAssign(v, l, r)) return false;
            // Install cuts the name at its colon and relies on there being one. "--ini
            // MODEL:TIMEOUT=0" arrives here as "MODEL:TIMEOUT" and "0".
            if (a == "--ini" && l.find(':') == std::string::npos) return false;
            (a == "--ini" ? o.ini : o.reg).emplace_back(l, r);
        } else {
            std::fprintf(stderr, "pwtsetup: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

std::string OwnFolder() {
    char path[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // GetModuleFileNameA returns the buffer's size when the path did not fit, so that counts as a
    // failure too and the current folder is used.
    if (n == 0 || n >= sizeof path) return ".";
    std::string p(path, n);
    size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool MakeFolders(const std::string& dir) {
    // Index 3 skips the drive part "C:\". For "C:\KARVO\X" the loop makes "C:\KARVO" when it meets
    // the backslash at 8, then the whole path at the end. A folder that is already there counts as
    // made.
    for (size_t i = 3; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '\\') {
            std::string part = dir.substr(0, i);
            if (!::CreateDirectoryA(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
    }
    return true;
}

// Each call opens the key anew for one value, so Install can join the calls with && and stop at
// the first one that fails.
bool SetText(HKEY root, const std::string& path, const char* name, const std::string& value) {
    CRegistryKey k;
    return k.Open(root, path.c_str(), true, 0) && k.SetText(name, value.c_str());
}

bool SetNumber(HKEY root, const std::string& path, const char* name, DWORD value) {
    CRegistryKey k;
    return k.Open(root, path.c_str(), true, 0) && k.SetNumber(name, value);
}

bool Ini(const std::string& profile, const std::string& section, const char* key, const std::string& value) {
    return ::WritePrivateProfileStringA(section.c_str(), key, value.c_str(), profile.c_str()) != 0;
}

// The same text is checked by CheckEndpoint and recorded by Install, so what the registry holds is
// what was parsed. HOST:9100 with --network and --snmp-port 161 gives
// "HOST:9100;network;snmp=161".
std::string EndpointText(const Options& o) {
    std::string text = o.endpoint;
    if (o.network) text += ";network";
    if (o.snmpPort > 0) text += ";snmp=" + std::to_string(o.snmpPort);
    return text;
}

// The endpoint as the library will read it; false (with the reason told) for one it
// cannot use, before anything is written. The value itself is not repeated: it may hold
// an SNMP community.
bool CheckEndpoint(const Options& o, KxEndpoint& ep) {
    // EndpointText would append its suffixes to an address with a scheme as well, so this
    // combination is refused before the text is built.
    if (o.endpoint.find("://") != std::string::npos && (o.network || o.snmpPort > 0)) {
        Fail("--network and --snmp-port go with a HOST:TCPPORT endpoint only");
        return false;
    }
    if (ParseEndpointText(EndpointText(o).c_str(), ep) == KX_ENDPOINT_OK) return true;
    Fail("--endpoint must be HOST:TCPPORT, ipp[s]://HOST[:PORT]/PATH or snmp://[COMMUNITY@]HOST[:PORT] "
         "with a port from 1 to 65535");
    return false;
}

// The certificate an ipps:// printer presents now, as the library would see it; 0 or the
// library's code.
int PresentedCertificate(const KxEndpoint& ep, KxTlsPeer& peer, std::string& failure) {
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return KX_ERR_CONNECT;
    std::unique_ptr<CKxTlsStream> tls = CreateTlsStream(CreateTcpStream(), KxTlsMode::Inspect);
    const int r = tls->Connect(ep.host, ep.port, CDeadline(kKxTimeoutMs));
    // Both results are copied out even when the connection failed, so callers have to look at the
    // code before they use the peer.
    peer = tls->Peer();
    failure = tls->LastFailure();
    // The stream is released before WSACleanup, since its socket must not outlive Winsock.
    tls.reset();
    ::WSACleanup();
    return r;
}

// Words for the person reading the output only; no decision rests on them. PinAtInstall leaves
// that to DecideTrust.
const char* KindOf(const KxCertFacts& f) {
    if (f.chainTrusted && f.namesHost && !f.expired) return "from a trusted authority for the host";
    if (f.selfSigned) return f.expired ? "self-signed, outside its dates" : "self-signed";
    if (f.chainTrusted) return "from a trusted authority, for another host";
    return f.expired ? "outside its dates" : "from an authority this computer does not trust";
}

// Install's part for an ipps:// printer: the certificate it presents is pinned as its first
// use, by the administrator who installs it, and shown so that it can be compared with the
// printer's own page. A certificate that a trusted authority issued for the host is not
// pinned (its renewal stays trusted); one that is not trusted at all is told, not pinned.
// False only when the pin could not be written.
bool PinAtInstall(const Options& o, const KxEndpoint& ep) {
    KxTlsPeer peer;
    std::string failure;
    const int r = PresentedCertificate(ep, peer, failure);
    const std::string name = PinName(ep.host, ep.port);
    // A printer that is switched off does not stop the installation: it goes on without a pin, and
    // the note names the command that adds it later.
    if (r < 0) {
        std::printf("note: the printer at %s did not show its certificate (%s, code %d); once it answers, run "
                    "pwtsetup trust --printer \"%s\"\n",
                    DescribeEndpoint(ep).c_str(), failure.c_str(), r, o.printer.c_str());
        return true;
    }
    // A pin stored earlier takes no part in this decision; it is read further down, only to tell
    // what was replaced.
    const KxTrustDecision d = DecideTrust(peer.facts, "");
    std::printf("certificate of %s: SHA-256 %s, %s\n", name.c_str(), peer.facts.fingerprint.c_str(),
                KindOf(peer.facts));
    if (d.verdict == KxTrustVerdict::TrustedByAuthority) return true;
    if (d.verdict != KxTrustVerdict::TrustedFirstUse) {
        std::printf("note: not trusted (%s); check it against the printer and run pwtsetup trust --printer \"%s\"\n",
                    d.reason, o.printer.c_str());
        return true;
    }
    CTlsPinStore store;
    // Has to be read before the write, which puts the new fingerprint in its place.
    const std::string before = store.Read(name);
    const LONG w = store.Write(name, peer.facts.fingerprint);
    // The store returns its own error code, so that is what gets shown and not GetLastError.
    if (w != ERROR_SUCCESS) {
        Fail("cannot record the pin under HKEY_LOCAL_MACHINE\\%s", KX_CERTIFICATES_KEY, w);
        return false;
    }
    // Pinning the same certificate again is reported as a plain pin; the former fingerprint is
    // named only when it differs.
    if (!before.empty() && before != peer.facts.fingerprint)
        std::printf("pinned, in place of %s\n", before.c_str());
    else
        std::printf("pinned\n");
    return true;
}

// pwtsetup trust --printer NAME: the administrator has checked the certificate the printer
// presents now (after a reset, or one the library refuses) and pins exactly that one.
int Trust(const Options& o) {
    if (o.printer.empty()) return Usage();
    CRegistryKey k;
    char text[1400] = "";
    // The endpoint comes from what Install recorded under the printer's name, so no --endpoint is
    // needed. A missing key, a missing value and an empty one all get the same message.
    if (!k.Open(HKEY_LOCAL_MACHINE, kEndpointsKey, false, KEY_READ) ||
        !k.GetText(o.printer.c_str(), "", text, sizeof text) || !text[0])
        return Fail("no endpoint is recorded for the printer %s", o.printer.c_str());
    KxEndpoint ep;
    if (!ParseEndpoint(text, ep) || ep.kind != KxEndpointKind::Ipp || !ep.tls)
        return Fail("the printer %s is not reached over ipps://: there is no certificate to trust",
                    o.printer.c_str());
    KxTlsPeer peer;
    std::string failure;
    const int r = PresentedCertificate(ep, peer, failure);
    // Unlike during installation this is a failure, because pinning is all that the command does.
    if (r < 0) {
        std::fprintf(stderr, "pwtsetup: the printer at %s did not show its certificate: %s (code %d)\n",
                     DescribeEndpoint(ep).c_str(), failure.c_str(), r);
        return 1;
    }
    const std::string name = PinName(ep.host, ep.port);
    CTlsPinStore store;
    const std::string before = store.Read(name);
    // No trust decision is asked for: running the command is the administrator's decision, so even
    // a certificate from an unknown authority is pinned.
    const LONG w = store.Write(name, peer.facts.fingerprint);
    if (w != ERROR_SUCCESS) return Fail("cannot record the pin under HKEY_LOCAL_MACHINE\\%s", KX_CERTIFICATES_KEY, w);
    std::printf("pinned the certificate of \"%s\" at %s: SHA-256 %s, %s\n", o.printer.c_str(), name.c_str(),
                peer.facts.fingerprint.c_str(), KindOf(peer.facts));
    if (!before.empty() && before != peer.facts.fingerprint) std::printf("in place of %s\n", before.c_str());
    return 0;
}

// The model the printer names in its device ID, asked through the library's own link.
bool AskModel(const KxEndpoint& ep, std::string& model) {
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
    std::unique_ptr<CPrinterLink> link;
    std::string id;
    // `r` keeps the first failure: the device ID is asked only over a link that was made.
    int r = CreatePrinterLink(ep, link);
    if (r == 0) r = link->DeviceId(id);
    // The link goes before WSACleanup for the same reason as the stream in PresentedCertificate.
    link.reset();
    ::WSACleanup();
    if (r == KX_ERR_TLS_REQUIRED) {
        // Nothing is tried again over TLS; the copy only serves to print the address to install
        // at. The codes with a remedy of their own are handled before the general test for a
        // negative result, which would catch them too.
        KxEndpoint tls = ep;
        tls.tls = true;
        std::fprintf(stderr, "pwtsetup: the printer at %s answers only over TLS (HTTP 426); install it at %s\n",
                     DescribeEndpoint(ep).c_str(), DescribeEndpoint(tls).c_str());
        return false;
    }
    if (r == KX_ERR_TLS) {
        std::fprintf(stderr, "pwtsetup: the printer at %s has a certificate this computer does not trust; name "
                     "the model with --model, then check the certificate and run pwtsetup trust --printer NAME\n",
                     DescribeEndpoint(ep).c_str());
        return false;
    }
    if (r == KX_ERR_CERT_CHANGED) {
        std::fprintf(stderr, "pwtsetup: the printer at %s presents another certificate than the one pinned for it; "
                     "check it and run pwtsetup trust --printer NAME\n", DescribeEndpoint(ep).c_str());
        return false;
    }
    if (r < 0) {
        const std::string where = DescribeEndpoint(ep);
        // A cause that --model would not mend is told as what to check instead.
        switch (ConnectionFailureOf(r)) {
        case EConnectionFailure::NotFound:
            std::fprintf(stderr, "pwtsetup: the printer at %s answers, but has no print queue at that path; "
                                 "check the path of --endpoint\n", where.c_str());
            break;
        case EConnectionFailure::Resolve:
            std::fprintf(stderr, "pwtsetup: the host name of %s does not resolve; check it, or give the printer's "
                                 "IP address\n", where.c_str());
            break;
        case EConnectionFailure::Refused:
            std::fprintf(stderr, "pwtsetup: the printer at %s refuses the connection; check the port of --endpoint\n",
                         where.c_str());
            break;
        case EConnectionFailure::NoAgentAnswer:
            std::fprintf(stderr, "pwtsetup: the SNMP agent at %s sends no answer; it may expect another community\n",
                         where.c_str());
            break;
        default:
            std::fprintf(stderr, "pwtsetup: the printer at %s did not tell its model (code %d); check that it is "
                                 "switched on and reachable, or name it with --model\n", where.c_str(), r);
        }
        return false;
    }
    model = ModelFromDeviceID(id.c_str());
    // Install makes the folder and the profile's file name from the model, so characters that
    // Windows forbids in file names are refused: "A/B" would point into another folder. A single
    // blank counts as no model.
    if (model.empty() || model == " " || model.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        std::fprintf(stderr, "pwtsetup: the printer at %s names no usable model; name it with --model\n",
                     DescribeEndpoint(ep).c_str());
        return false;
    }
    return true;
}

// Order places for the demo model: NAME=VALUE lines; a value of digits only is a number.
bool WriteOrderPlaces(const std::string& keyPath, const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "r");
    // The file is optional: without it there are no order places to write, and that is a success.
    if (!f) return true;
    CRegistryKey k;
    bool ok = k.Open(HKEY_LOCAL_MACHINE, keyPath.c_str(), true, 0);
    char line[1024];
    while (ok && std::fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (s.empty() || s[0] == '#') continue;
        std::string name, value;
        // A line without '=' or without a name is skipped and does not fail the installation.
        if (!SplitAssign(s, name, value)) continue;
        // "12" is stored as the number 12, while "12a" and an empty value are stored as text.
        bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        // A failed write also ends the loop through `ok`, so the result tells of the first
        // failure.
        ok = digits ? k.SetNumber(name.c_str(), static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10)))
                    : k.SetText(name.c_str(), value.c_str());
    }
    std::fclose(f);
    return ok;
}

// The driver is added before the printer because the printer names it and the spooler must know it
// by then. The const_casts are there because the spooler's structures take non-const strings.
bool AddToSpooler(const Options& o, const std::string& driverName, const std::string& dir) {
    DRIVER_INFO_3A di = {};
    di.cVersion = 3;
    di.pName = const_cast<char*>(driverName.c_str());
    std::string mon = dir + "\\pwtmon.exe";
    // The spooler wants files it can name; the monitor program stands in for the
    // rendering and configuration parts this setup does not ship.
    di.pDriverPath = const_cast<char*>(mon.c_str());
    di.pDataFile = const_cast<char*>(mon.c_str());
    di.pConfigFile = const_cast<char*>(mon.c_str());
    // A driver that is already installed is accepted, which lets the installation be repeated.
    if (!::AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&di)) &&
        ::GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
        Fail("cannot add the printer driver %s", driverName.c_str(), ::GetLastError());
        return false;
    }
    HANDLE existing = nullptr;
    // A printer that exists under this name is left as it is, with the port and driver it has now.
    if (::OpenPrinterA(const_cast<char*>(o.printer.c_str()), &existing, nullptr)) {
        ::ClosePrinter(existing);
        return true;
    }
    PRINTER_INFO_2A pi = {};
    pi.pPrinterName = const_cast<char*>(o.printer.c_str());
    pi.pPortName = const_cast<char*>(o.port.c_str());
    pi.pDriverName = const_cast<char*>(driverName.c_str());
    pi.pPrintProcessor = const_cast<char*>("WinPrint");
    pi.pDatatype = const_cast<char*>("RAW");
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = ::AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    if (!h) {
        Fail("cannot add the printer %s", o.printer.c_str(), ::GetLastError());
        return false;
    }
    ::ClosePrinter(h);
    return true;
}

// Takes the options by value because AskModel may fill in the model. The endpoint and the model
// are settled before anything is written; after that each step relies on earlier ones, and a
// failing step ends the installation with the earlier ones left in place.
int Install(Options o) {
    if (o.printer.empty() || o.port.empty() || o.endpoint.empty()) return Usage();
    KxEndpoint ep;
    if (!CheckEndpoint(o, ep)) return 1;
    // Only an IPP printer is asked for its model; for the other kinds --model is required.
    if (o.model.empty()) {
        if (ep.kind != KxEndpointKind::Ipp) return Usage();
        if (!AskModel(ep, o.model)) return 1;
    }
    // For a model M1 without --dir these become the folder C:\KARVO\M1, the driver "KARVO M1" and
    // the profile C:\KARVO\M1\pwt3_M1.ini. Remove falls back on the same driver name.
    const std::string dir = o.dir.empty() ? "C:\\KARVO\\" + o.model : o.dir;
    const std::string driverName = "KARVO " + o.model;
    const std::string profile = dir + "\\pwt3_" + o.model + ".ini";
    const std::string driverKey = std::string(PWT_KEY_DRIVERS) + "\\" + driverName;
    const std::string src = OwnFolder();

    if (!MakeFolders(dir)) return Fail("cannot make the folder %s", dir.c_str(), ::GetLastError());
    for (const char* name : kRequired) {
        std::string from = src + "\\" + name, to = dir + "\\" + name;
        // When setup runs from the install folder, source and target are the same file and the
        // copy would fail, so it is skipped. The comparison ignores case, as Windows paths do.
        if (lstrcmpiA(from.c_str(), to.c_str()) != 0 && !::CopyFileA(from.c_str(), to.c_str(), FALSE))
            return Fail("cannot copy %s", name, ::GetLastError());
    }
    for (const char* name : kOptional) {
        std::string from = src + "\\" + name, to = dir + "\\" + name;
        if (!FileExists(from.c_str())) {
            std::fprintf(stderr, "pwtsetup: note: %s is not in %s, not installed\n", name, src.c_str());
            continue;
        }
        if (lstrcmpiA(from.c_str(), to.c_str()) != 0 && !::CopyFileA(from.c_str(), to.c_str(), FALSE))
            return Fail("cannot copy %s", name, ::GetLastError());
    }

    ::DeleteFileA(profile.c_str());
    // The old profile has just been deleted, so settings from an earlier installation do not
    // survive into this one. The calls are joined with &&, and the first failure skips the rest.
    bool ok = Ini(profile, "Language", "ENU", "09,01") && Ini(profile, "Language", "DEU", "07,01") &&
              Ini(profile, "ENU", "ResDll", "pwt3enu.dll") && Ini(profile, "DEU", "ResDll", "pwt3deu.dll") &&
              Ini(profile, "ENU", "HelpFile", "Q_SMSTE1.HLP") && Ini(profile, "DEU", "HelpFile", "Q_SMSTD1.HLP") &&
              Ini(profile, "ENU", "SOUND", "1") && Ini(profile, "DEU", "SOUND", "1") &&
              Ini(profile, "Language", "JPN", "11,01") && Ini(profile, "JPN", "ResDll", "pwt3jpn.dll") &&
              Ini(profile, "JPN", "HelpFile", "Q_SMSTJ1.HLP") && Ini(profile, "JPN", "SOUND", "1") &&
              Ini(profile, "Install", "DRVNAME", driverName) && Ini(profile, o.model, "DRVNAME", driverName) &&
              // A monitor of a printer that never prints must end by itself; --ini
              // MODEL:TIMEOUT=0 gives the monitor without a quit timer.
              Ini(profile, o.model, "TIMEOUT", "30") &&
              Ini(profile, o.model, "TimeOutCount", "10") && Ini(profile, o.model, "TimeOutCountReadyErr", "1") &&
              Ini(profile, o.model, "MaxCaset", "2") && Ini(profile, o.model, "PaperNearEnd", "1") &&
              Ini(profile, o.model, "SoundNotifyEnable", "1") && Ini(profile, o.model, "ZRWVER", "3.00");
    // Written after the defaults, so a setting from the command line replaces the default of the
    // same name.
    for (const auto& kv : o.ini) {
        size_t colon = kv.first.find(':');
        std::string section = kv.first.substr(0, colon);
        // For model M1, "MODEL:TIMEOUT=0" ends up as TIMEOUT=0 in section M1, in place of the 30
        // written above.
        if (section == "MODEL") section = o.model;
        ok = ok && Ini(profile, section, kv.first.substr(colon + 1).c_str(), kv.second);
    }
    if (!ok) return Fail("cannot write the profile %s", profile.c_str(), ::GetLastError());

    ok = SetText(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, o.model.c_str(), profile) &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "ModelID", o.model) &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "InstallPath", dir) &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "DepExe", dir + "\\pwtorder.exe") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "Q_SICN", dir + "\\pwttray.exe") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "Q_SENV", dir + "\\pwttray.exe") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "Q_SRCV", dir + "\\pwtrelay.dll") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "Q_SRUN", dir + "\\pwtsrun.exe") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "KXAPI32", dir + "\\KXAPI.DLL") &&
         SetNumber(HKEY_LOCAL_MACHINE, driverKey, "RelayType", 1) &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "RelayControlDll", dir + "\\pwtrelay.dll") &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "LocalMonitoringTimer", o.localTimer) &&
         SetText(HKEY_LOCAL_MACHINE, driverKey, "NetworkMonitoringTimer", o.networkTimer) &&
         // The model's own command community; a standard Printer MIB printer takes the
         // community of its endpoint, or the one printers ship with.
         (ep.kind == KxEndpointKind::Snmp || SetText(HKEY_LOCAL_MACHINE, driverKey, "SnmpCommunity", "harbor")) &&
         SetText(HKEY_LOCAL_MACHINE, kKxInfoKey, "KXAPIVersion", "3.0.0.0") &&
         SetText(HKEY_LOCAL_MACHINE, kKxInfoKey, "Version", "3.00") &&
         SetText(HKEY_LOCAL_MACHINE, kEndpointsKey, o.printer.c_str(), EndpointText(o)) &&
         SetText(HKEY_LOCAL_MACHINE, kEndpointsKey, o.port.c_str(), EndpointText(o));
    // These come last and can therefore replace any value of the driver key written above; they
    // are stored as text even when they are digits.
    for (const auto& kv : o.reg) ok = ok && SetText(HKEY_LOCAL_MACHINE, driverKey, kv.first.c_str(), kv.second);
    if (!ok) return Fail("cannot write the machine keys under HKEY_LOCAL_MACHINE%s", "", ::GetLastError());
    if (!WriteOrderPlaces(OrderKeyPath(driverName.c_str()), src + "\\demo-order-places.txt"))
        return Fail("cannot write the order places%s", "", ::GetLastError());

    // The spooler is told only now because the driver entry names pwtmon.exe in the install
    // folder, which must be there already.
    if (!AddToSpooler(o, driverName, dir)) return 1;
    // Pinning is the last step that can fail, and it does so only when the pin cannot be written.
    // By then the printer is already in the spooler.
    if (ep.kind == KxEndpointKind::Ipp && ep.tls && !PinAtInstall(o, ep)) return 1;
    std::printf("installed %s: printer \"%s\" on %s, files in %s, printer at %s\n", o.model.c_str(),
                o.printer.c_str(), o.port.c_str(), dir.c_str(),
                ep.kind == KxEndpointKind::Native ? EndpointText(o).c_str() : DescribeEndpoint(ep).c_str());
    return 0;
}

// The pin name of the ipps:// endpoint recorded under this value, "" for any other.
std::string TlsPinOf(const CRegistryKey& endpoints, const char* value) {
    char text[1400] = "";
    KxEndpoint ep;
    // A missing value and a text that does not parse end up like an endpoint without TLS: there is
    // no pin to speak of.
    if (!endpoints.GetText(value, "", text, sizeof text) || !ParseEndpoint(text, ep)) return std::string();
    return ep.kind == KxEndpointKind::Ipp && ep.tls ? PinName(ep.host, ep.port) : std::string();
}

// Tells whether any recorded endpoint still leads to this pin. The caller must have deleted the
// values of the printer being removed, or they would match, and must pass a non-empty pin, because
// every endpoint without TLS yields an empty one. The key's unnamed value is passed over.
bool PinStillUsed(const CRegistryKey& endpoints, const std::string& pin) {
    char name[400];
    for (DWORD i = 0; endpoints.ValueNameAt(i, name, sizeof name); ++i)
        if (name[0] && TlsPinOf(endpoints, name) == pin) return true;
    return false;
}

// Works through every part even when one fails, so a half-finished installation can be removed as
// well; the result is 0 once the arguments are complete. Names and paths kept in the registry or
// the spooler are read before the entries that hold them are deleted.
int Remove(const Options& o) {
    if (o.model.empty() || o.printer.empty()) return Usage();
    char driverName[MAX_PATH] = "";
    // Without a recorded driver name the one that Install would have made is used.
    if (!GetDriverName(o.model.c_str(), driverName)) std::snprintf(driverName, sizeof driverName, "KARVO %s", o.model.c_str());
    const std::string driverKey = std::string(PWT_KEY_DRIVERS) + "\\" + driverName;
    char folder[MAX_PATH] = "";
    // The folder has to be read now, since the driver key that names it is deleted further down.
    // If it stays empty, no files are deleted.
    GetDriverValue(folder, "InstallPath", driverName, o.model.c_str());
    char port[320] = "";
    HANDLE h = nullptr;
    // Deleting a printer needs full access, which OpenPrinter does not grant by default.
    PRINTER_DEFAULTSA pd = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The printer goes before its driver, because the spooler does not delete a driver that a
    // printer still uses.
    if (::OpenPrinterA(const_cast<char*>(o.printer.c_str()), &h, &pd)) {
        // The first call, without a buffer, only tells the size needed; the second fills the
        // buffer. The port name is taken before the printer is deleted, as it names the second
        // endpoint value to remove.
        DWORD need = 0;
        ::GetPrinterA(h, 2, nullptr, 0, &need);
        std::vector<BYTE> buf(need ? need : 1);
        if (need && ::GetPrinterA(h, 2, buf.data(), need, &need))
            std::snprintf(port, sizeof port, "%s", reinterpret_cast<PRINTER_INFO_2A*>(buf.data())->pPortName);
        if (!::DeletePrinter(h)) std::fprintf(stderr, "pwtsetup: note: the printer could not be deleted\n");
        ::ClosePrinter(h);
    }
    ::DeletePrinterDriverA(nullptr, nullptr, driverName);
    char profile[MAX_PATH] = "";
    // Looked up before the value below is deleted, as the file itself is removed only near the
    // end.
    GetProfilePath(o.model.c_str(), profile, sizeof profile);
    CRegistryKey k;
    if (k.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, KEY_ALL_ACCESS)) k.DeleteValue(o.model.c_str());
    k.Close();
    if (k.Open(HKEY_LOCAL_MACHINE, kEndpointsKey, false, KEY_ALL_ACCESS)) {
        // The pin's name is derived from the endpoint text, so it must be worked out before that
        // value is deleted.
        const std::string pin = TlsPinOf(k, o.printer.c_str());
        k.DeleteValue(o.printer.c_str());
        if (port[0]) k.DeleteValue(port);
        // The certificate's pin goes with the last printer reached over TLS at its
        // address: a device put there later is a new first use, not a changed certificate.
        CTlsPinStore pins;
        // The pin is removed only if this printer had one, no remaining endpoint leads to it, and
        // the store really holds it; the last test avoids a note about a pin that was never made.
        if (!pin.empty() && !PinStillUsed(k, pin) && !pins.Read(pin).empty()) {
            if (pins.Remove(pin) == ERROR_SUCCESS) std::printf("removed the certificate pin of %s\n", pin.c_str());
            else std::fprintf(stderr, "pwtsetup: note: the certificate pin of %s could not be removed\n", pin.c_str());
        }
    }
    DeleteKeyTree(HKEY_LOCAL_MACHINE, driverKey.c_str());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, OrderKeyPath(driverName).c_str());
    // The profile goes even with --keep-files, which spares only the programs and the folder.
    if (profile[0]) ::DeleteFileA(profile);
    if (!o.keepFiles && folder[0]) {
        // Deletes by name only what setup itself copies. RemoveDirectory takes empty folders only,
        // so a folder that holds other files stays.
        for (const char* name : kRequired) ::DeleteFileA((std::string(folder) + "\\" + name).c_str());
        for (const char* name : kOptional) ::DeleteFileA((std::string(folder) + "\\" + name).c_str());
        ::RemoveDirectoryA(folder);
    }
    std::printf("removed %s and printer \"%s\"\n", o.model.c_str(), o.printer.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // The exit code is 0 on success, 1 for a failure that has been told, and 2 for a wrong command
    // line, including an unknown command.
    if (!ParseArgs(argc, argv, o)) return Usage();
    if (o.command == "install") return Install(o);
    if (o.command == "remove") return Remove(o);
    if (o.command == "trust") return Trust(o);
    return Usage();
}
