// kxcall: one call of the installed communication library, for the IPP tests.
//   kxcall DLL PRINTER send HEX...   opens the status channel, sends the packet, prints
//                                   "result=N" and "answer=HEX" (empty without one)
//   kxcall DLL PRINTER status       prints "result=N" and "reply=HEX" of one status
//   kxcall DLL PRINTER polls N      N statuses on one channel half a second apart, as a
//                                   polling thread asks them: prints "results=R1 R2 ..."
//   kxcall DLL PRINTER deviceid     prints "result=N" and "id=TEXT"
//   kxcall DLL PRINTER supplies     one status, then "result=N" of class 103 and a line
//                                   "supply=kind,state,flags,level,index,RRGGBB,colorant,name"
//                                   per record, then "result=N" of class 104 and a line
//                                   "alert=index,code,severity,group,groupIndex,codeName,
//                                   severityName,groupName" per record
// Each also prints "failure=TEXT", the library's cause of the last failure ("" after a
// success). The exit code is 0 whatever the library answered; 2 when the library cannot be used.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"

namespace {

std::string Hex(const uint8_t* p, int n) {
    std::string out;
    char pair[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", p[i]);
        out += pair;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kxcall DLL PRINTER send HEX... | status | polls N | deviceid | supplies\n");
        return 2;
    }
    HMODULE dll = ::LoadLibraryA(argv[1]);
    if (!dll) return 2;
    auto init = reinterpret_cast<PFN_KXInitialize>(::GetProcAddress(dll, "KXInitialize"));
    auto release = reinterpret_cast<PFN_KXRelease>(::GetProcAddress(dll, "KXRelease"));
    auto open = reinterpret_cast<PFN_KXOpenChannel>(::GetProcAddress(dll, "KXOpenChannel"));
    auto close = reinterpret_cast<PFN_KXCloseChannel>(::GetProcAddress(dll, "KXCloseChannel"));
    auto send = reinterpret_cast<PFN_KXSend>(::GetProcAddress(dll, "KXSend"));
    auto receive = reinterpret_cast<PFN_KXReceive>(::GetProcAddress(dll, "KXReceive"));
    auto status = reinterpret_cast<PFN_KXGetStatus>(::GetProcAddress(dll, "KXGetStatus"));
    auto deviceId = reinterpret_cast<PFN_KXGetDeviceID>(::GetProcAddress(dll, "KXGetDeviceID"));
    auto env = reinterpret_cast<PFN_KXGetEnvInfo>(::GetProcAddress(dll, "KXGetEnvInfo"));
    if (!init || !release || !open || !close || !send || !receive || !status || !deviceId || !env || init() != 0)
        return 2;
    // The library's cause of the printer's last failure, "" after a success.
    auto failure = [&]() {
        char text[512] = "";
        int size = sizeof text;
        std::printf("failure=%s\n", env(KX_ENV_LAST_FAILURE, argv[2], text, &size) >= 0 ? text : "?");
    };
    const std::string what = argv[3];
    if (what == "deviceid") {
        char id[1024] = "";
        int size = sizeof id;
        const int r = deviceId(KX_KIND_PRINTER, argv[2], id, &size);
        std::printf("result=%d\nid=%s\n", r, r >= 0 ? id : "");
        failure();
        release();
        return 0;
    }
    const int h = open(KX_KIND_PRINTER, argv[2], KX_CHANNEL_STATUS);
    if (h <= 0) {
        std::printf("result=%d\n", h);
        failure();
        release();
        return 0;
    }
    std::vector<uint8_t> buffer(65536);
    int size = static_cast<int>(buffer.size());
    if (what == "send") {
        std::vector<uint8_t> packet;
        for (int i = 4; i < argc; ++i) packet.push_back(static_cast<uint8_t>(std::strtoul(argv[i], nullptr, 16)));
        const int r = send(h, packet.data(), static_cast<int>(packet.size()));
        const int n = r > 0 ? receive(h, buffer.data(), &size, 0) : 0;
        std::printf("result=%d\nanswer=%s\n", r, n > 0 ? Hex(buffer.data(), n).c_str() : "");
    } else if (what == "supplies") {
        const int polled = status(h, buffer.data(), &size);
        std::printf("status=%d\n", polled);
        KxSupplyRecord records[KX_MAX_SUPPLIES];
        size = sizeof records;
        int probe = 0;
        const int small = env(KX_ENV_SUPPLIES, argv[2], nullptr, &probe);
        const int r = env(KX_ENV_SUPPLIES, argv[2], records, &size);
        std::printf("result=%d\nsize=%d\nprobe=%d,%d\n", r, size, small, probe);
        for (int i = 0; i < r && i < KX_MAX_SUPPLIES; ++i) {
            const KxSupplyRecord& s = records[i];
            std::printf("supply=%u,%u,%u,%d,%u,%06X,%.19s,%.47s\n", s.kind, s.state, s.flags, s.level, s.index,
                        static_cast<unsigned>(s.rgb), s.colorant, s.name);
        }
        KxAlertRecord alerts[KX_MAX_ALERTS];
        size = sizeof alerts;
        const int a = env(KX_ENV_ALERTS, argv[2], alerts, &size);
        std::printf("alerts=%d\n", a);
        for (int i = 0; i < a && i < KX_MAX_ALERTS; ++i) {
            const KxAlertRecord& r = alerts[i];
            std::printf("alert=%u,%d,%d,%d,%d,%.47s,%.31s,%.31s\n", r.index, r.code, r.severity, r.group, r.groupIndex,
                        r.codeName, r.severityName, r.groupName);
        }
    } else if (what == "polls" && argc > 4) {
        std::string results;
        for (int i = std::atoi(argv[4]); i > 0; --i) {
            if (!results.empty()) ::Sleep(500);
            size = static_cast<int>(buffer.size());
            results += (results.empty() ? "" : " ") + std::to_string(status(h, buffer.data(), &size));
        }
        std::printf("results=%s\n", results.c_str());
    } else {
        const int r = status(h, buffer.data(), &size);
        std::printf("result=%d\nreply=%s\n", r, r > 0 ? Hex(buffer.data(), size).c_str() : "");
    }
    failure();
    close(h);
    release();
    return 0;
}
