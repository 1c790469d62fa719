// What another process can put in front of the monitor program: copies that fill the
// model's instance table, a table written by a broken or hostile program, and request
// packets whose sizes lie. The tests then check that the real program keeps going.
//
//   relyhost fill MODEL COUNT       registers up to COUNT copies (hidden windows) of the
//                                   model, stopping at the first the table refuses
//   relyhost forge MODEL FREE END   writes the whole table with unterminated names;
//                                   record FREE is left free, record END is the end mark
//                                   (-1: none)
//   relyhost copydata HWND [valid]  sends request packets that do not add up, then with
//                                   "valid" one show request that does
//   relyhost post HWND MSG LPARAM... posts the message once with each lParam
//   relyhost snmp PRINTER DRIVER    sends a control command to a network printer as SNMP
//                                   and reads the answer through the library's code,
//                                   with the trace mask of the registry
//
// fill and forge keep the table open (and their windows alive) until they are killed.
// Each step prints one line; "ready" when everything is in place.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/CommandReplyTrace.h"
#include "comm/ControlCommand.h"
#include "comm/KxChannel.h"
#include "foundation/InstanceRecord.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/InstanceTable.h"
#include "monitor/RequestPacket.h"

namespace {

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

int Hold() {
    Say("ready");
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}

std::string UserName() {
    char user[260] = "";
    DWORD size = sizeof user;
    if (!::GetUserNameA(user, &size)) user[0] = '\0';
    return user;
}

int Fill(const char* model, int count) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "RelyHostCopy";
    ::RegisterClassA(&wc);
    const std::string user = UserName();
    std::vector<HANDLE> tables;
    int registered = 0;
    for (int i = 0; i < count; ++i) {
        HWND window = ::CreateWindowExA(0, wc.lpszClassName, "copy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        wc.hInstance, nullptr);
        char printer[64];
        std::snprintf(printer, sizeof printer, "Filler %02d", i);
        HWND live = nullptr;
        HANDLE table = nullptr;
        const int r = RegisterInstance(printer, "FILL:", user.c_str(), model, INSTANCE_KIND_STATUS, window, &live,
                                       &table);
        if (table) tables.push_back(table);
        if (r != INSTANCE_ADDED) {
            Say("refused=%d result=%d", i + 1, r);
            break;
        }
        ++registered;
    }
    Say("registered=%d", registered);
    return Hold();
}

int Forge(const char* model, int freeAt, int endAt) {
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(model, name, sizeof name);
    HANDLE table = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, INSTANCE_TABLE_SIZE, name);
    if (!table || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        Say("table exists or cannot be made");
        return 3;
    }
    auto* bytes = static_cast<uint8_t*>(::MapViewOfFile(table, FILE_MAP_ALL_ACCESS, 0, 0, INSTANCE_TABLE_SIZE));
    if (!bytes) return 4;
    // Names that never end; window slots that hold no window, or the handle that
    // addresses every top-level window at once.
    for (size_t i = 0; i < INSTANCE_TABLE_SIZE; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    for (size_t r = 0; r < INSTANCE_RECORD_COUNT; ++r) {
        uint32_t* slots = reinterpret_cast<uint32_t*>(bytes + r * INSTANCE_RECORD_SIZE + INSTANCE_SLOT_OFFSET);
        slots[0] = 0xDEAD0000u + static_cast<uint32_t>(r);
        slots[1] = 0xFFFFu;  // HWND_BROADCAST
        slots[2] = 0xFFFFFFFFu;
    }
    if (freeAt >= 0 && freeAt < INSTANCE_RECORD_COUNT) bytes[freeAt * INSTANCE_RECORD_SIZE] = INSTANCE_FREE;
    if (endAt >= 0 && endAt < INSTANCE_RECORD_COUNT) bytes[endAt * INSTANCE_RECORD_SIZE] = INSTANCE_END_MARK;
    ::UnmapViewOfFile(bytes);
    Say("forged free=%d end=%d", freeAt, endAt);
    return Hold();
}

struct Header {
    uint32_t total, header, index, itemSize, itemCount, dataLength;
};

std::vector<uint8_t> Packet(const Header& h, size_t bytes) {
    std::vector<uint8_t> p(bytes < 24 ? 24 : bytes, 0);
    std::memcpy(p.data(), &h, sizeof h);
    if (bytes > 40) p[40] = REQUEST_SHOW_WINDOW;
    p.resize(bytes);
    return p;
}

int CopyData(HWND target, bool valid) {
    struct Case {
        const char* name;
        Header header;
        size_t bytes;
    };
    const uint32_t huge = 0xFFFFFFF0u;
    const Case cases[] = {
        {"short header", {42, 40, 0, 520, 0, 2}, 20},
        {"total beyond the bytes sent", {4096, 40, 0, 520, 0, 4056}, 42},
        {"total below the header", {8, 40, 0, 520, 0, 2}, 42},
        {"header size not 40", {42, 0, 0, 520, 0, 2}, 42},
        {"data length wraps the total", {huge + 40u, 40, 0, 520, 0, huge}, 42},
        {"item count wraps the total", {42, 40, 0, 520, 0x20000000u, 2}, 42},
        {"index disagrees with the count", {42 + 16 + 520, 40, 0, 520, 1, 2}, 42 + 16 + 520},
        {"data runs past the total", {42, 40, 0, 520, 0, 200}, 42},
        {"all sizes at the limit", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         4096},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = Packet(c.header, c.bytes);
        COPYDATASTRUCT cds = {REQUEST_PACKET_TAG, static_cast<DWORD>(p.size()), p.data()};
        DWORD_PTR result = 0;
        const LRESULT sent = ::SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                                   SMTO_NORMAL, 5000, &result);
        Say("case=%s answered=%d", c.name, sent ? 1 : 0);
        if (!sent) return 1;
    }
    COPYDATASTRUCT none = {REQUEST_PACKET_TAG, 0, nullptr};
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&none), SMTO_NORMAL, 5000, &result))
        return 1;
    Say("case=no bytes answered=1");
    if (valid) {
        const uint8_t data[2] = {REQUEST_SHOW_WINDOW, 0};
        CRequestPacket packet;
        packet.Build(0, REQUEST_ITEM_SIZE, data, sizeof data);
        COPYDATASTRUCT cds = {REQUEST_PACKET_TAG, packet.TotalSize(), const_cast<uint8_t*>(packet.Bytes())};
        if (!::SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000,
                                   &result))
            return 1;
        Say("case=valid show request answered=1");
    }
    return 0;
}

int Snmp(const char* printer, const char* driver) {
    ApplyTraceMaskSetting(false);
    static CPrinterInfo info;
    std::snprintf(info.printer, sizeof info.printer, "%s", printer);
    std::snprintf(info.driver, sizeof info.driver, "%s", driver);
    std::snprintf(info.driverKey, sizeof info.driverKey, "software\\KARVO\\PWT3\\Driver\\%s", driver);
    PublishPrinterInfo(&info);
    CTraceScope trace("relyhost snmp");
    CKxChannel channel(1, printer, 4);
    if (!channel.IsUsable() || channel.GetChannelNumber() != 4 || channel.Open() < 0) {
        Say("no network channel");
        return 3;
    }
    SendControlCommand(channel.GetHandle(), 3, 1, 0x77, 0);
    for (int waited = 0; waited < 100; ++waited) {
        BYTE* data = nullptr;
        int length = 0;
        const int read = ReadCommandData(channel.GetHandle(), &data, &length);
        if (read == 1 && data) {
            const int answers = CheckCommandResponse(data, length, 4, trace);
            ::LocalFree(data);
            Say("answer=%d bytes=%d", answers, length);
            return 0;
        }
        if (data) ::LocalFree(data);
        ::Sleep(50);
    }
    Say("no answer");
    return 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "fill") == 0) return Fill(argv[2], std::atoi(argv[3]));
    if (argc >= 5 && std::strcmp(argv[1], "forge") == 0) return Forge(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc >= 3 && std::strcmp(argv[1], "copydata") == 0) {
        HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(argv[2], nullptr, 16)));
        return CopyData(target, argc >= 4 && std::strcmp(argv[3], "valid") == 0);
    }
    if (argc >= 4 && std::strcmp(argv[1], "snmp") == 0) return Snmp(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "post") == 0) {
        HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(argv[2], nullptr, 16)));
        const UINT message = static_cast<UINT>(std::strtoul(argv[3], nullptr, 0));
        for (int i = 4; i < argc; ++i) {
            const LPARAM value = static_cast<LPARAM>(std::strtoll(argv[i], nullptr, 0));
            if (!::PostMessageA(target, message, 0, value)) return 1;
            Say("posted=%s", argv[i]);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: relyhost fill MODEL COUNT | forge MODEL FREE END | copydata HWND [valid] | "
                         "post HWND MSG LPARAM... | snmp PRINTER DRIVER\n");
    return 2;
}
