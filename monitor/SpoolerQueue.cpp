#include "monitor/SpoolerQueue.h"

#include <winspool.h>

#include <vector>

namespace {

class CPrinterHandle {
public:
    explicit CPrinterHandle(const char* name) {
        if (name && *name && !::OpenPrinterA(const_cast<char*>(name), &m_h, nullptr)) m_h = nullptr;
    }
    ~CPrinterHandle() { if (m_h) ::ClosePrinter(m_h); }
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = nullptr;
};

class CSystemSpoolerQueue : public CSpoolerQueue {
public:
    bool GetStatusWord(const char* printer, DWORD* status) override {
        CPrinterHandle h(printer);
        if (!h.Get()) return false;
        DWORD need = 0;
        if (::GetPrinterA(h.Get(), 2, nullptr, 0, &need) || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || !need)
            return false;
        std::vector<BYTE> buf(need);
        if (!::GetPrinterA(h.Get(), 2, buf.data(), need, &need)) return false;
        *status = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data())->Status;
        return true;
    }

    FirstJob ReadFirstJob(const char* printer, DWORD* returned, std::string* document) override {
        CPrinterHandle h(printer);
        if (!h.Get()) return JobCannotOpen;
        DWORD need = 0, count = 0;
        // An error left over from an earlier call must not decide the answer; a spooler
        // that fails without naming an error (Wine's stub) has no job to show either.
        ::SetLastError(ERROR_SUCCESS);
        if (::EnumJobsA(h.Get(), 0, 1, 2, nullptr, 0, &need, &count)) return JobQueueEmpty;
        if (need == 0) {
            const DWORD error = ::GetLastError();
            return error == ERROR_INSUFFICIENT_BUFFER || error == ERROR_SUCCESS ? JobQueueEmpty : JobQueryFailed;
        }
        std::vector<BYTE> buf;
        try {
            buf.resize(need);
        } catch (...) {
            return JobUnreadable;
        }
        if (!::EnumJobsA(h.Get(), 0, 1, 2, buf.data(), need, &need, &count)) return JobUnreadable;
        *returned = count;
        const auto* job = reinterpret_cast<const JOB_INFO_2A*>(buf.data());
        document->assign(count > 0 && job->pDocument ? job->pDocument : "");
        return JobFound;
    }

    bool IsNtPlatform() override {
        OSVERSIONINFOA v = {};
        v.dwOSVersionInfoSize = sizeof v;
        return ::GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }
};

}  // namespace

CSpoolerQueue& SystemSpoolerQueue() {
    static CSystemSpoolerQueue queue;
    return queue;
}
