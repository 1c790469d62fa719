/*
 * Turns a reply file or a failure code into a status object and prints it as key=value lines.
 * DiagDecode reads the file's bytes and DiagOption parses a number; both then hand over to Show,
 * which takes a null reply to mean that the option code is the input. Show installs an environment
 * built from the options for the length of the call, lets CStatusInfo create the object, and
 * prints its fields, then its texts if a language module was given. The two commands return Show's
 * result, or 2 when their own arguments fail.
 */
#include <windows.h>

#include "tools/pwtdiag/DiagStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "status/StatusEnvironmentWin32.h"
#include "status/StatusFields.h"
#include "status/StatusInfo.h"
#include "status/StatusTexts.h"

namespace {

// The Given flags tell an option left out from one given with an empty or default value: --host ""
// still replaces the computer name, while no --host leaves the environment's own.
struct StatusOptions {
    bool channelGiven = false;
    uint32_t channel = KX_CHANNEL_STATUS;
    bool network = false;
    bool hostGiven = false;
    std::string host;
    std::vector<std::string> addresses;
    std::string printer;
    std::string lang;
};

const char kOptionsUsage[] =
    "[--channel HEX] [--network] [--host NAME] [--addr A.B.C.D]... [--printer NAME] [--lang DLL]";

// Parses the options after the subcommand's own argument; false (with a message) on a
// bad or incomplete option.
bool ParseOptions(int argc, char** argv, int first, StatusOptions& o) {
    for (int i = first; i < argc; ++i) {
        const char* a = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so "--host
        // --network" names a host "--network" and does not turn the network on.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pwtdiag: %s needs a value\n", a);
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (std::strcmp(a, "--network") == 0) {
            o.network = true;
        } else if (std::strcmp(a, "--channel") == 0) {
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long n = std::strtoul(v, &end, 16);
            // The whole text must be a number: *v refuses an empty value, *end one with a tail
            // such as "12xy".
            if (!*v || *end) {
                std::fprintf(stderr, "pwtdiag: --channel takes a hexadecimal number, such as 10000006\n");
                return false;
            }
            o.channel = static_cast<uint32_t>(n);
            o.channelGiven = true;
        } else if (std::strcmp(a, "--host") == 0) {
            if (!value(v)) return false;
            o.host = v;
            o.hostGiven = true;
        } else if (std::strcmp(a, "--addr") == 0) {
            if (!value(v)) return false;
            if (!IsAddressText(v, std::strlen(v))) {
                std::fprintf(stderr, "pwtdiag: --addr takes a dotted address, such as 192.168.0.10\n");
                return false;
            }
            // Each --addr adds to the list; the other options with a value keep the last one
            // given.
            o.addresses.push_back(v);
        } else if (std::strcmp(a, "--printer") == 0) {
            if (!value(v)) return false;
            o.printer = v;
        } else if (std::strcmp(a, "--lang") == 0) {
            if (!value(v)) return false;
            o.lang = v;
        } else if (a[0] != '-') {
            std::fprintf(stderr, "pwtdiag: %s is not an option: one FILE or CODE, then the options\n", a);
            return false;
        } else {
            std::fprintf(stderr, "pwtdiag: unknown option %s\n", a);
            return false;
        }
    }
    return true;
}

// Keeps a text on its key=value line by writing each line break as a backslash and an n. A CR
// directly before an LF is dropped, so the pair counts once: "a", CR, LF, "b", CR, "c" gives
// a\nb\nc.
std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "\\n";
        else
            out += text[i];
    }
    return out;
}

// Builds the object as the program would, with the options standing in for this
// computer and the printer's settings, and prints it. rc: 0 shown, 1 none, 2 bad use.
int Show(const StatusOptions& o, const std::vector<uint8_t>* reply, int optionCode) {
    HMODULE module = nullptr;
    // This comes before the environment is swapped, so the early return has nothing to put back.
    // The full path ties a bare file name to the current directory instead of the loader's search
    // path, and loading as a data file runs none of the module's code.
    if (!o.lang.empty()) {
        char full[MAX_PATH];
        if (!::GetFullPathNameA(o.lang.c_str(), sizeof full, full, nullptr) ||
            !(module = ::LoadLibraryExA(full, nullptr, LOAD_LIBRARY_AS_DATAFILE))) {
            std::fprintf(stderr, "pwtdiag: cannot load the language module %s\n", o.lang.c_str());
            return 2;
        }
    }
    CWin32StatusEnvironment env;
    env.SetCapabilities(o.network ? KX_CAP_STATUS | KX_CAP_NETWORK : KX_CAP_STATUS);
    if (o.hostGiven) env.SetComputer(o.host);
    if (!o.addresses.empty()) env.SetAddresses(o.addresses);
    env.SetPrinter(o.printer);
    // env lives on this stack frame, so the previous environment must be put back before Show
    // returns; a new early return below this line would leave a dangling pointer.
    IStatusEnvironment* previous = SetStatusEnvironment(&env);

    int rc = 0;
    CStatusInfo info(&env);
    // A reply uses KX_CHANNEL_STATUS unless --channel says otherwise; an option code has channel 0
    // unless --channel was given, which is why the flag is needed beside the default value.
    const uint32_t channel = reply ? o.channel : (o.channelGiven ? o.channel : 0);
    std::unique_ptr<CStatusObject> status(
        info.CreateStatusObject(channel, reply ? reply->data() : nullptr, reply ? reply->size() : 0, optionCode));
    if (!status) {
        std::printf(reply ? "malformed=1\n" : "norecord=1\n");
        rc = 1;
    } else {
        // fputs, not printf: the fields may hold a percent sign, which must not be read as a
        // format.
        std::fputs(FormatStatusObjectFields(*status).c_str(), stdout);
        if (module) {
            char text[4096] = "";
            status->GetMessage(module, text, sizeof text);
            std::printf("text.message=%s\n", OneLine(text).c_str());
            // Cleared so that a call that writes nothing prints an empty detail, not the message
            // again.
            text[0] = '\0';
            status->GetDetailText(module, text, sizeof text);
            std::printf("text.detail=%s\n", OneLine(text).c_str());
        }
    }
    SetStatusEnvironment(previous);
    if (module) ::FreeLibrary(module);
    return rc;
}

}  // namespace

int DiagDecode(int argc, char** argv) {
    StatusOptions o;
    if (argc < 2 || !ParseOptions(argc, argv, 2, o)) {
        std::fprintf(stderr, "usage: pwtdiag decode FILE %s\n", kOptionsUsage);
        return 2;
    }
    // Binary mode, because text mode would turn CR LF into LF and stop at a 0x1A byte.
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "pwtdiag: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> reply;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) reply.insert(reply.end(), chunk, chunk + got);
    std::fclose(f);
    return Show(o, &reply, 0);
}

int DiagOption(int argc, char** argv) {
    StatusOptions o;
    char* end = nullptr;
    long code = argc >= 2 ? std::strtol(argv[1], &end, 10) : 0;
    // The order of the tests matters: end is set only when argv[1] exists. Parsing starts at index
    // 2, so a negative code such as -5 is taken as the code and not as an unknown option.
    if (argc < 2 || !*argv[1] || *end || !ParseOptions(argc, argv, 2, o)) {
        std::fprintf(stderr, "usage: pwtdiag option CODE %s\n", kOptionsUsage);
        return 2;
    }
    return Show(o, nullptr, static_cast<int>(code));
}
