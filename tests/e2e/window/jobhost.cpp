// jobhost PRINTER DOCUMENT: opens a print job on the printer and holds it open, as an
// application that is still sending its document does. Prints "ready JOBID" once the job
// is open, then waits until it is killed. Exit 1 when the job cannot be opened.
#include <windows.h>
#include <winspool.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jobhost PRINTER DOCUMENT\n");
        return 2;
    }
    HANDLE printer = nullptr;
    if (!::OpenPrinterA(argv[1], &printer, nullptr)) {
        std::printf("cannot open %s: %lu\n", argv[1], ::GetLastError());
        return 1;
    }
    DOC_INFO_1A doc = {};
    doc.pDocName = argv[2];
    doc.pDatatype = const_cast<char*>("RAW");
    const DWORD job = ::StartDocPrinterA(printer, 1, reinterpret_cast<BYTE*>(&doc));
    if (job == 0 || !::StartPagePrinter(printer)) {
        std::printf("cannot start a job: %lu\n", ::GetLastError());
        ::ClosePrinter(printer);
        return 1;
    }
    std::printf("ready %lu\n", job);
    std::fflush(stdout);
    for (;;) ::Sleep(INFINITE);
}
