// dialoghost: runs the status window's roles for an installed printer, with the printer
// record made as the program's entry makes it, so that the window can be tested against
// the simulated printer on its own.
//
//   dialoghost.exe PRINTER PORT MODEL [monitor]
// Exit code: the window's result, 200 when the printer record cannot be made, 201 when
// the monitor refused the start.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Text.h"
#include "monitor/MonitoredPrinters.h"
#include "window/RunStatusWindow.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dialoghost PRINTER PORT MODEL [monitor]\n");
        return 100;
    }
    const char* printer = argv[1];
    const char* port = argv[2];
    const char* model = argv[3];
    const int role = (argc > 4 && std::strcmp(argv[4], "monitor") == 0) ? ROLE_BACKGROUND_MONITOR : ROLE_STATUS_WINDOW;

    char driver[MAX_PATH] = "";
    GetDriverName(model, driver);
    CPrinterInfo info;
    if (!info.Setup(::GetModuleHandleA(nullptr), printer, driver, port, model)) return 200;
    SetProcessProfilePath(info.profilePath);
    DWORD n = sizeof info.userName;
    ::GetUserNameA(info.userName, &n);
    char keyPath[MAX_PATH] = "";
    int registered = RegisterPrinter(info.printer, keyPath);
    if (registered == 2) ImportDisplaySettings(info.profilePath, info.model, keyPath);
    std::snprintf(info.settingsKey, sizeof info.settingsKey, "%s", keyPath);
    std::snprintf(info.driverKey, sizeof info.driverKey, "%s\\%s", PWT_KEY_DRIVERS, info.driver);
    if (!info.LoadResourceModule()) return 200;
    CText::SetDefaultModule(info.resourceModule);
    PublishPrinterInfo(&info);

    int code = 2;
    if (!RunStatusWindow(info, role, &code)) code = 201;
    std::printf("dialoghost: window ended with %d\n", code);
    PublishPrinterInfo(nullptr);
    return code;
}
