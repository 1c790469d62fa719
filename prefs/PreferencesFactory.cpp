// Hands the preferences sequence its dialog. The program's link keeps this file (see
// CMakeLists.txt), and its registrar runs before the start sequence does.
#include <memory>

#include "monitor/Autostart.h"
#include "prefs/PwtEnvDlg.h"

extern "C" {
int PwtPreferencesDialogLinked = 1;
}

namespace {
std::unique_ptr<CPreferencesDialog> MakePreferencesDialog(const char* resourcePath, const char* model) {
    return std::unique_ptr<CPreferencesDialog>(new CPwtEnvDlg(resourcePath, model, nullptr));
}

struct CRegistrar {
    CRegistrar() { SetPreferencesDialogFactory(&MakePreferencesDialog); }
} g_registrar;
}  // namespace
