// pwtmon takes these functions of the system libraries when it first calls them, not at
// its start: a start that only hands its command line to a running copy never needs the
// common controls, the shell, the version library or the sound library, and loading
// them was most of what such a start cost. Each function's import slot starts at a stub
// that loads the library, looks the function up, puts it in the slot and calls it; the
// linker then takes no import of these libraries. A function of theirs not listed here is
// imported as usual again, which brings its library back among those loaded at the start.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <winver.h>

namespace {
FARPROC LateProc(const char* library, const char* name) {
    HMODULE module = ::GetModuleHandleA(library);
    if (!module) module = ::LoadLibraryA(library);
    return module ? ::GetProcAddress(module, name) : nullptr;
}
}  // namespace

// LATE(library, result, name, stack bytes, (parameters), (arguments), failure result)
#define PWT_LATE_SYMBOL(name, bytes) #name "@" #bytes
#define PWT_LATE(library, result, name, bytes, params, args, failed)                                  \
    extern "C" result WINAPI Late_##name params __asm__("_" PWT_LATE_SYMBOL(name, bytes));             \
    extern "C" void* LateSlot_##name __asm__("__imp__" PWT_LATE_SYMBOL(name, bytes));                  \
    void* LateSlot_##name = reinterpret_cast<void*>(&Late_##name);                                    \
    extern "C" result WINAPI Late_##name params {                                                      \
        using Function = result(WINAPI*) params;                                                       \
        void* slot = LateSlot_##name;                                                                  \
        if (slot == reinterpret_cast<void*>(&Late_##name)) {                                           \
            slot = reinterpret_cast<void*>(LateProc(library, #name));                                  \
            if (!slot) {                                                                               \
                ::SetLastError(ERROR_PROC_NOT_FOUND);                                                  \
                return failed;                                                                         \
            }                                                                                          \
            LateSlot_##name = slot;                                                                    \
        }                                                                                              \
        return reinterpret_cast<Function>(slot) args;                                                  \
    }

PWT_LATE("comctl32.dll", void, InitCommonControls, 0, (), (), void())
PWT_LATE("comctl32.dll", BOOL, InitCommonControlsEx, 4, (const INITCOMMONCONTROLSEX* a), (a), FALSE)
PWT_LATE("comctl32.dll", HIMAGELIST, ImageList_Create, 20, (int a, int b, UINT c, int d, int e), (a, b, c, d, e),
         nullptr)
PWT_LATE("comctl32.dll", BOOL, ImageList_Destroy, 4, (HIMAGELIST a), (a), FALSE)
PWT_LATE("comctl32.dll", BOOL, ImageList_Draw, 24, (HIMAGELIST a, int b, HDC c, int d, int e, UINT f),
         (a, b, c, d, e, f), FALSE)
PWT_LATE("comctl32.dll", BOOL, ImageList_GetIconSize, 12, (HIMAGELIST a, int* b, int* c), (a, b, c), FALSE)
PWT_LATE("comctl32.dll", int, ImageList_GetImageCount, 4, (HIMAGELIST a), (a), 0)
PWT_LATE("comctl32.dll", HIMAGELIST, ImageList_LoadImageA, 28,
         (HINSTANCE a, LPCSTR b, int c, int d, COLORREF e, UINT f, UINT g), (a, b, c, d, e, f, g), nullptr)
PWT_LATE("comctl32.dll", int, ImageList_ReplaceIcon, 12, (HIMAGELIST a, int b, HICON c), (a, b, c), -1)
PWT_LATE("shell32.dll", HINSTANCE, ShellExecuteA, 24, (HWND a, LPCSTR b, LPCSTR c, LPCSTR d, LPCSTR e, INT f),
         (a, b, c, d, e, f), reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND)))
PWT_LATE("version.dll", BOOL, GetFileVersionInfoA, 16, (LPCSTR a, DWORD b, DWORD c, LPVOID d), (a, b, c, d), FALSE)
PWT_LATE("version.dll", DWORD, GetFileVersionInfoSizeA, 8, (LPCSTR a, LPDWORD b), (a, b), 0)
PWT_LATE("version.dll", BOOL, VerQueryValueA, 16, (LPCVOID a, LPCSTR b, LPVOID* c, PUINT d), (a, b, c, d), FALSE)
PWT_LATE("winmm.dll", BOOL, PlaySoundA, 12, (LPCSTR a, HMODULE b, DWORD c), (a, b, c), FALSE)
