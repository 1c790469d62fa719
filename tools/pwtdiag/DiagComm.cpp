// pwtdiag command / reply: the bytes a control command puts on the command channel, and
// whether data read from it answers the user's command (ID 119).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/CommandReply.h"
#include "comm/ControlCommand.h"
#include "comm/ControlPacket.h"
#include "tools/pwtdiag/DiagCommands.h"

namespace {

// Base 0 lets the prefix choose the notation: 27 and 0x1B are the same byte, and 010 is 8.
// Trailing characters and values outside 0 to 255 are refused, with out left untouched.
bool ParseByte(const char* text, uint8_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (!end || *end || v < 0 || v > 255) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

int CommandUsage() {
    std::fprintf(stderr,
                 "usage: pwtdiag command --code N --id N [--network] [--direct] [--reset] [--community TEXT]\n");
    return 2;
}

}  // namespace

// Builds the packet and prints it; nothing is sent to a printer.
int DiagControlCommand(int argc, char** argv) {
    uint8_t code = 0, id = 0;
    bool haveCode = false, haveId = false, network = false, direct = false, reset = false;
    std::string community;
    bool haveCommunity = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value fails the test for a following argument and ends in the
        // usage text. A number that does not parse clears its have flag, which the check after the
        // loop picks up.
        if (a == "--network") network = true;
        else if (a == "--direct") direct = true;
        else if (a == "--reset") reset = true;
        else if (a == "--code" && i + 1 < argc) haveCode = ParseByte(argv[++i], code);
        else if (a == "--id" && i + 1 < argc) haveId = ParseByte(argv[++i], id);
        else if (a == "--community" && i + 1 < argc) {
            community = argv[++i];
            haveCommunity = true;
        } else return CommandUsage();
    }
    // A reset has fixed contents, so it needs neither number.
    if (!reset && (!haveCode || !haveId)) return CommandUsage();
    // The stored community is read only for a network command without --community. The separate
    // flag lets an empty text given by the user count as given.
    if (!haveCommunity && network && !ReadSnmpCommunity(&community)) {
        std::fprintf(stderr, "pwtdiag: the printer's SnmpCommunity is not a text of at most %d bytes; the monitor "
                             "sends no SNMP command\n", SNMP_COMMUNITY_MAX);
        return 2;
    }
    // The same choice as SendControlCommand and ResetPrinterEx: the network flag wins.
    std::vector<uint8_t> bytes;
    // Over the network a reset is an ordinary command with code 1 and ID 0; otherwise it has a
    // packet of its own. The direct packet carries the ID alone.
    if (reset) bytes = network ? SnmpCommandRequest(community, 1, 0) : ResetCommandPacket();
    else if (network) bytes = SnmpCommandRequest(community, code, id);
    else if (direct) bytes = DirectCommandPacket(id);
    else bytes = LocalCommandPacket(code, id);
    // The space goes before every byte but the first, so the line has no trailing blank: 1B 00 05.
    for (size_t i = 0; i < bytes.size(); ++i) std::printf(i ? " %02X" : "%02X", bytes[i]);
    std::printf("\n");
    return 0;
}

int DiagCommandReply(int argc, char** argv) {
    const char* file = nullptr;
    bool network = false;
    // A second file name clears the first and ends the loop, so that two names lead to the usage
    // text and neither is silently ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--network") == 0) network = true;
        else if (!file) file = argv[i];
        else file = nullptr, i = argc;
    }
    if (!file) {
        std::fprintf(stderr, "usage: pwtdiag reply FILE [--network]\n");
        return 2;
    }
    // Binary mode matters on Windows: text mode would turn CR LF into LF and stop at a 0x1A byte.
    FILE* f = std::fopen(file, "rb");
    if (!f) {
        std::fprintf(stderr, "pwtdiag: cannot read %s\n", file);
        return 2;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    // The exit code is 0 whatever the answer is; a script has to read the target value.
    std::printf("target=%d\n", IsCommandReply(data.data(), data.size(), network, kUserCommandId));
    return 0;
}
