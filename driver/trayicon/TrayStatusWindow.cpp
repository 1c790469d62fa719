/*
 * Looks through the table of instance records that is shared under a name made from the model, for
 * a live window belonging to this printer and user. The table is only read, and one that cannot be
 * opened or mapped counts as no window.
 */
#include <windows.h>

#include "driver/trayicon/TrayStatusWindow.h"

#include "foundation/InstanceRecord.h"

bool HasStatusWindow(const std::string& model, const std::string& printer) {
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(model.c_str(), name, sizeof name);
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!mapping) return false;
    const uint8_t* view = static_cast<const uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, INSTANCE_TABLE_SIZE));
    bool found = false;
    if (view) {
        char user[MAX_PATH] = "";
        DWORD size = sizeof user;
        // An empty name switches off the user check below, so records of any user then match.
        if (!::GetUserNameA(user, &size)) user[0] = '\0';
        struct Context {
            const std::string* printer;
            const char* user;
            bool* found;
        } context{&printer, user, &found};
        ForEachUsedRecord(view, INSTANCE_TABLE_SIZE,
                          [](const CInstanceRecordView& r, void* c) {
                              auto* ctx = static_cast<Context*>(c);
                              if (::lstrcmpiA(r.keyName, ctx->printer->c_str()) != 0) return true;
                              // A record without a user name is accepted too; only two known,
                              // different names rule it out.
                              if (ctx->user[0] && r.userName[0] && ::lstrcmpiA(r.userName, ctx->user) != 0) return true;
                              for (uint32_t w : {r.statusWindow, r.window3, r.window5})
                                  if (w && ::IsWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(w)))) *ctx->found = true;
                              return !*ctx->found;
                          },
                          &context);
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return found;
}
