#include "order/OrderProgram.h"

#include <windows.h>

#include <cstdio>

#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/Handles.h"
#include "foundation/Text.h"
#include "foundation/Trace.h"
#include "order/OrderDialog.h"
#include "order/OrderInfo.h"
#include "order/OrderNames.h"
#include "order/UninstallWatcher.h"

int RunOrderProgram(const char* commandLine) {
    // The ordering program ends silently in most of its ways out (no language module, no
    // order places, pop-up switched off, a dialog already open, an uninstall signal): the
    // trace is the only place a support engineer can see which one it took when a user
    // says the order window never came. It writes only when the "log" value is set, to
    // the same file as the status window that started it, so both read as one story.
    ApplyTraceMaskSetting(true);
    CTraceScope trace("RunOrderProgram");
    CCommandLine options(CommandLineDialect::Order);
    options.Parse(commandLine ? commandLine : "");
    trace.Write("printer \"%s\" driver \"%s\" model \"%s\" CO %d COP %d U %d\n", options.printer, options.driver,
                options.model, options.CO, options.COP, options.uninstall);

    CUninstallWatcher watcher;
    if (options.uninstall) {
        watcher.Signal(options.model);
        return 0;
    }
    if (!options.model[0]) return 0;

    // The driver of the printer, else the one the model's own profile section names.
    char driver[MAX_PATH] = "";
    if (options.driver[0]) std::snprintf(driver, sizeof driver, "%s", options.driver);
    else GetDriverName(options.model, driver, DriverNameSource::ModelSection);
    char modulePath[MAX_PATH];
    if (!GetResourceModulePath(modulePath, driver, options.model, LanguageRule::Order)) {
        trace.Write("no language module for \"%s\"\n", options.model);
        return 0;
    }
    CLibrary language;
    if (!language.Load(modulePath)) {
        trace.Write("%s does not load: %lu\n", modulePath, static_cast<unsigned long>(::GetLastError()));
        return 0;
    }
    CText::SetDefaultModule(language.Get());

    watcher.CreateEvents(options.model);
    if ((options.CO != 0) == (options.COP != 0)) return 0;

    CHandle mutex(::CreateMutexA(nullptr, FALSE, OrderMutexName(options.printer).c_str()));
    if (!mutex.IsValid()) return 0;
    const bool anotherRunning = ::GetLastError() == ERROR_ALREADY_EXISTS;
    trace.Write("%s dialog for \"%s\"\n", anotherRunning ? "later" : "first", options.printer);

    COrderDialog dialog(options.printer, options.COP ? 1 : 0, anotherRunning, &watcher);
    dialog.Run(language.Get());

    CText::SetDefaultModule(nullptr);
    language.Free();
    if (!anotherRunning) ForgetDialogHandle(options.printer);
    return 0;
}
