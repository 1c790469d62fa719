// A start that ends at once but loads every system library pwtmon imports, with the same
// manifest: what any start of pwtmon pays before its own first instruction.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <winspool.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Never true; the calls only make the linker import each library.
    if (::GetTickCount() == 1) {
        ::InitCommonControls();
        ::ShellExecuteA(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        ::OpenPrinterA(nullptr, nullptr, nullptr);
        ::PlaySoundA(nullptr, nullptr, 0);
        ::GetFileVersionInfoSizeA(nullptr, nullptr);
        ::RegCloseKey(nullptr);
        ::DeleteObject(nullptr);
        ::MessageBeep(0);
    }
    return 0;
}
