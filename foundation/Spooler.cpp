/*
 * Fetches a printer's level-2 record from the spooler and copies three of its strings into the
 * caller's struct, which is cleared first so a failure leaves no old values.
 */
#include "foundation/Spooler.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

SpoolerAnswer ReadPrinterDetails(const char* printer, SPrinterDetails& out) {
    out = SPrinterDetails();
    HANDLE h = nullptr;
    if (!printer || !::OpenPrinterA(const_cast<char*>(printer), &h, nullptr)) return SpoolerAnswer::CannotOpen;
    SpoolerAnswer answer = SpoolerAnswer::Unreadable;
    DWORD need = 0;
    // First the size, then the data.
    ::GetPrinterA(h, 2, nullptr, 0, &need);
    if (need > 0) {
        std::vector<BYTE> buf(need);
        if (::GetPrinterA(h, 2, buf.data(), need, &need)) {
            // The record's string pointers lead into buf, so the texts are copied before it goes;
            // a null one leaves its field empty.
            const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
            if (info->pDriverName) out.driver = info->pDriverName;
            if (info->pPortName) out.port = info->pPortName;
            if (info->pPrintProcessor) out.printProcessor = info->pPrintProcessor;
            answer = SpoolerAnswer::Read;
        }
    }
    ::ClosePrinter(h);
    return answer;
}
