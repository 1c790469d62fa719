// bench_fleet: adds many printers at once for the exporter's fleet figure, each a queue of
// an installed printer's driver with an endpoint of its own, without running the setup
// (and copying its files) for every one. Usage: bench_fleet TEMPLATE_PRINTER LIST_FILE,
// LIST_FILE holding "NAME<TAB>ENDPOINT" lines. Prints "added N".
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_fleet TEMPLATE_PRINTER LIST_FILE\n");
        return 2;
    }
    HANDLE h = nullptr;
    if (!::OpenPrinterA(argv[1], &h, nullptr)) return std::fprintf(stderr, "no printer %s\n", argv[1]), 1;
    DWORD need = 0;
    ::GetPrinterA(h, 2, nullptr, 0, &need);
    std::vector<BYTE> buffer(need ? need : 1);
    if (!need || !::GetPrinterA(h, 2, buffer.data(), need, &need)) return std::fprintf(stderr, "unreadable\n"), 1;
    ::ClosePrinter(h);
    const std::string driver = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pDriverName;
    HKEY endpoints = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\KARVO\\KXAPIInfo\\Endpoints", 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &endpoints, nullptr) != ERROR_SUCCESS)
        return std::fprintf(stderr, "no endpoints key\n"), 1;
    std::ifstream list(argv[2]);
    std::string line;
    int added = 0;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string name = line.substr(0, tab), endpoint = line.substr(tab + 1);
        std::string port = "FLEET" + std::to_string(added + 1) + ":";
        PRINTER_INFO_2A pi = {};
        pi.pPrinterName = &name[0];
        pi.pPortName = &port[0];
        pi.pDriverName = const_cast<char*>(driver.c_str());
        pi.pPrintProcessor = const_cast<char*>("WinPrint");
        pi.pDatatype = const_cast<char*>("RAW");
        pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE p = ::AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        if (!p) return std::fprintf(stderr, "cannot add %s (error %lu)\n", name.c_str(), ::GetLastError()), 1;
        ::ClosePrinter(p);
        if (::RegSetValueExA(endpoints, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(endpoint.c_str()),
                             static_cast<DWORD>(endpoint.size() + 1)) != ERROR_SUCCESS)
            return std::fprintf(stderr, "cannot record %s\n", name.c_str()), 1;
        ++added;
    }
    ::RegCloseKey(endpoints);
    std::printf("added %d\n", added);
    return 0;
}
