#include "monitor/InstanceTable.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Handles.h"
#include "foundation/Registry.h"
#include "foundation/Spooler.h"
#include "foundation/Trace.h"

namespace {

bool IsLiveWindow(uint32_t window, void*) {
    return ::IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(window))) != FALSE;
}

HWND ToWindow(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
// Window handles are 32-bit significant on every Windows, so the table keeps 32 bits.
uint32_t FromWindow(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

}  // namespace

HANDLE OpenInstanceTable(const char* name) {
    HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, INSTANCE_TABLE_SIZE, name);
    const DWORD error = ::GetLastError();
    if (!mapping) return nullptr;
    CMappedView view;
    if (!view.Map(mapping, FILE_MAP_ALL_ACCESS, INSTANCE_RECORD_SIZE)) {
        ::CloseHandle(mapping);
        return nullptr;
    }
    if (error != ERROR_ALREADY_EXISTS) static_cast<uint8_t*>(view.Get())[0] = INSTANCE_END_MARK;
    return mapping;
}

int FindOrAddInstance(HANDLE table, const char* printer, const char* port, const char* user, int kind,
                      HWND window, HWND* liveWindow) {
    if (liveWindow) *liveWindow = nullptr;
    CMappedView view;
    if (!table || !view.Map(table, FILE_MAP_ALL_ACCESS, INSTANCE_TABLE_SIZE)) return INSTANCE_FAILED;
    uint32_t live = 0;
    const CInstanceKey key{printer, port, user};
    int r = FindOrAddRecord(static_cast<uint8_t*>(view.Get()), INSTANCE_TABLE_SIZE, key, kind, FromWindow(window),
                            &live, IsLiveWindow, nullptr);
    if (r == INSTANCE_LIVE && liveWindow) *liveWindow = ToWindow(live);
    return r;
}

int RegisterInstance(const char* printer, const char* port, const char* user, const char* model, int kind,
                     HWND window, HWND* liveWindow, HANDLE* tableHandle) {
    if (liveWindow) *liveWindow = nullptr;
    if (tableHandle) *tableHandle = nullptr;
    char name[INSTANCE_NAME_SIZE];
    const int length = InstanceTableName(model, name, sizeof name);
    HANDLE table = OpenInstanceTable(name);
    if (!table) return length;
    int r = FindOrAddInstance(table, printer, port, user, kind, window, liveWindow);
    if (tableHandle) *tableHandle = table;
    else ::CloseHandle(table);
    return r;
}

void RemoveInstance(HANDLE table, const char* printer, const char* port, const char* user, int kind) {
    CMappedView view;
    if (!table || !view.Map(table, FILE_MAP_ALL_ACCESS, INSTANCE_TABLE_SIZE)) return;
    const CInstanceKey key{printer, port, user};
    RemoveRecord(static_cast<uint8_t*>(view.Get()), INSTANCE_TABLE_SIZE, key, kind);
}

void CloseModelWindows(const char* model) {
    CTraceScope trace("CloseModelWindows");
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(model, name, sizeof name);
    CHandle table(::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
    if (!table.IsValid()) return;
    // The windows are collected first: each one removes its own record while it closes,
    // and the table must not be walked while that happens.
    std::vector<CInstanceRecordView> records;
    {
        CMappedView view;
        if (!view.Map(table.Get(), FILE_MAP_READ, INSTANCE_TABLE_SIZE)) return;
        ForEachUsedRecord(
            static_cast<const uint8_t*>(view.Get()), INSTANCE_TABLE_SIZE,
            [](const CInstanceRecordView& r, void* out) {
                static_cast<std::vector<CInstanceRecordView>*>(out)->push_back(r);
                return true;
            },
            &records);
    }
    for (const CInstanceRecordView& r : records) {
        if (!IsPrinterOfModel(r.keyName, model)) continue;
        trace.Write("close windows of %s\n", r.keyName);
        const UINT endStatus = UninstallCloseMessage();
        for (uint32_t w : {r.preferencesWindow, r.statusWindow, r.window3}) {
            // The table is anyone's to write: a slot that holds no window (or the handle
            // that addresses every top-level window) must not reach SendMessage.
            if (!w || !::IsWindow(ToWindow(w))) continue;
            // A copy that hangs must not hold the uninstall for ever.
            DWORD_PTR result = 0;
            // A status window that only hides on WM_CLOSE would keep the program and the
            // communication library in use after the driver is gone: it is asked to end
            // first, and answers 1 when it does. A window that does not know the request
            // gets WM_CLOSE as before.
            if (w == r.statusWindow && endStatus &&
                ::SendMessageTimeoutA(ToWindow(w), endStatus, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 10000, &result) &&
                result == 1)
                continue;
            ::SendMessageTimeoutA(ToWindow(w), WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 10000, &result);
        }
    }
}

UINT UninstallCloseMessage() {
    static const UINT message = ::RegisterWindowMessageA("KARVO.PWT3.UninstallClose");
    return message;
}

bool IsPrinterOfModel(const char* printer, const char* model) {
    if (!model || !*model) return false;
    SPrinterDetails details;
    SpoolerAnswer answer = ReadPrinterDetails(printer, details);
    if (answer == SpoolerAnswer::CannotOpen) return true;
    if (answer != SpoolerAnswer::Read || details.driver.empty()) return false;
    char path[PWT_PATH * 2];
    std::snprintf(path, sizeof path, "%s\\%s", PWT_KEY_DRIVERS, details.driver.c_str());
    CRegistryKey key;
    char modelId[PWT_PATH] = "";
    return key.Open(HKEY_LOCAL_MACHINE, path, false, 0) && key.GetText("ModelID", "", modelId, sizeof modelId) &&
           std::strcmp(modelId, model) == 0;
}
