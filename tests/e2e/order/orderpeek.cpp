// orderpeek: what the ordering tests need beyond the UI probe. Prints one item a line,
// tab-separated; exit 0 on success, 1 when the thing asked for is not there, 2 on misuse.
//   orderpeek rows HWND ID        the rows of a list view in another process (columns 1, 2)
//   orderpeek columns HWND ID     the widths of the list view's columns 0 to 2
//   orderpeek foreground          the foreground window
//   orderpeek mutex NAME          exit 0 when a mutex of that name exists
//   orderpeek hold NAME MS        makes that mutex and holds it for MS milliseconds
//   orderpeek computer            this computer's name
//   orderpeek string DLL ID       a string resource of a module
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND ParseWindow(const char* text) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(text, nullptr, 0))); }

// A list view keeps its items in its own process, so the item and its text buffer are
// placed there for the call and read back.
int Rows(HWND dialog, int id) {
    HWND list = ::GetDlgItem(dialog, id);
    if (!list) return 1;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(list, &pid);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return 1;
    const SIZE_T textSize = 1024;
    BYTE* remote = static_cast<BYTE*>(
        ::VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + textSize, MEM_COMMIT, PAGE_READWRITE));
    if (!remote) {
        ::CloseHandle(process);
        return 1;
    }
    int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        for (int column = 1; column <= 2; ++column) {
            LVITEMA item = {};
            item.iSubItem = column;
            item.cchTextMax = static_cast<int>(textSize);
            item.pszText = reinterpret_cast<char*>(remote + sizeof(LVITEMA));
            char text[1024] = "";
            ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            ::WriteProcessMemory(process, remote + sizeof(LVITEMA), text, 1, nullptr);
            ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
            ::ReadProcessMemory(process, remote + sizeof(LVITEMA), text, sizeof text - 1, nullptr);
            text[sizeof text - 1] = '\0';
            std::printf("%s%s", text, column == 1 ? "\t" : "\n");
        }
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "rows") == 0) return Rows(ParseWindow(argv[2]), std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "columns") == 0) {
        HWND list = ::GetDlgItem(ParseWindow(argv[2]), std::atoi(argv[3]));
        if (!list) return 1;
        for (int column = 0; column < 3; ++column)
            std::printf("%d\n", static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0)));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "foreground") == 0) {
        HWND w = ::GetForegroundWindow();
        std::printf("0x%lx\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(w)));
        return w ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "mutex") == 0) {
        HANDLE h = ::OpenMutexA(SYNCHRONIZE, FALSE, argv[2]);
        if (!h) return 1;
        ::CloseHandle(h);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) {
        HANDLE h = ::CreateMutexA(nullptr, FALSE, argv[2]);
        if (!h) return 1;
        std::printf("held\n");
        std::fflush(stdout);
        ::Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        ::CloseHandle(h);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "computer") == 0) {
        char name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD size = sizeof name;
        if (!::GetComputerNameA(name, &size)) return 1;
        std::printf("%s\n", name);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "string") == 0) {
        HMODULE module = ::LoadLibraryExA(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) return 1;
        char text[1024] = "";
        int n = ::LoadStringA(module, static_cast<UINT>(std::atoi(argv[3])), text, sizeof text);
        ::FreeLibrary(module);
        if (n <= 0) return 1;
        std::printf("%s\n", text);
        return 0;
    }
    std::fprintf(stderr, "usage: orderpeek rows HWND ID | columns HWND ID | foreground | mutex NAME | hold NAME MS | computer | string DLL ID\n");
    return 2;
}
