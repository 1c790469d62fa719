// A start that ends at once but loads the libraries pwtmon still loads at its start (the
// spooler library for the start sequence's printer lookup, and the basic ones), with the
// same manifest: the floor of a start that only hands over.
#include <windows.h>
#include <winspool.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Never true; the calls only make the linker import each library.
    if (::GetTickCount() == 1) {
        ::OpenPrinterA(nullptr, nullptr, nullptr);
        ::RegCloseKey(nullptr);
        ::DeleteObject(nullptr);
        ::MessageBeep(0);
    }
    return 0;
}
