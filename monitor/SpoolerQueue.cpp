/*
 * Answers the monitor's questions from the Windows spooler, opening the printer afresh for each
 * query and closing it on every return path. Both the status and the job query call the spooler
 * twice, first for the size and then for the data. The job logic is a free function that takes the
 * enumeration call as a parameter, so it can run without a real queue.
 */
#include "monitor/SpoolerQueue.h"

#include <winspool.h>

#include <vector>

namespace {

class CPrinterHandle {
public:
    explicit CPrinterHandle(const char* name) {
        // OpenPrinterA takes a null name as the local print server, so a null or empty name is not
        // passed on; the handle stays null and callers report that the printer cannot be opened.
        if (name && *name && !::OpenPrinterA(const_cast<char*>(name), &m_h, nullptr)) m_h = nullptr;
    }
    ~CPrinterHandle() { if (m_h) ::ClosePrinter(m_h); }
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = nullptr;
};

BOOL SpoolerFirstJob(HANDLE printer, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    // Starts at position 0, asks for one job, at level 2.
    return ::EnumJobsA(printer, 0, 1, 2, buffer, size, needed, returned);
}

class CSystemSpoolerQueue : public CSpoolerQueue {
public:
    bool GetStatusWord(const char* printer, DWORD* status) override {
        CPrinterHandle h(printer);
        if (!h.Get()) return false;
        DWORD need = 0;
        // The size query is expected to fail, and with this error only; any other outcome leaves
        // no size to allocate.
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
        // The leading :: is needed: inside the class the plain name finds this member instead of
        // the free function.
        return ::ReadFirstJob(h.Get(), SpoolerFirstJob, returned, document);
    }

    bool IsNtPlatform() override {
        OSVERSIONINFOA v = {};
        v.dwOSVersionInfoSize = sizeof v;
        return ::GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }
};

}  // namespace

CSpoolerQueue::FirstJob ReadFirstJob(HANDLE printer, EnumFirstJobFn enumJobs, DWORD* returned,
                                     std::string* document) {
    DWORD need = 0, count = 0;
    // An error left over from an earlier call must not decide the answer.
    ::SetLastError(ERROR_SUCCESS);
    if (enumJobs(printer, nullptr, 0, &need, &count)) return CSpoolerQueue::JobQueueEmpty;
    if (need == 0) {
        // Only a short buffer means "nothing to fetch". Any other failure, also one that
        // names no error (Wine's, for every queue), leaves the queue unread: the monitor
        // then keeps watching rather than leave a waiting job alone.
        return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? CSpoolerQueue::JobQueueEmpty
                                                             : CSpoolerQueue::JobQueryFailed;
    }
    std::vector<BYTE> buf;
    try {
        buf.resize(need);
    } catch (...) {
        return CSpoolerQueue::JobUnreadable;
    }
    // The queue can change between the two calls. If the job now needs more room, this fails and
    // the job is unreadable; if it has gone, the call can succeed with a count of 0, giving
    // JobFound with an empty document, so callers must look at *returned.
    if (!enumJobs(printer, buf.data(), need, &need, &count)) return CSpoolerQueue::JobUnreadable;
    *returned = count;
    const auto* job = reinterpret_cast<const JOB_INFO_2A*>(buf.data());
    // pDocument points into buf, so the text is copied before the buffer goes. The outputs are set
    // on this path only.
    document->assign(count > 0 && job->pDocument ? job->pDocument : "");
    return CSpoolerQueue::JobFound;
}

CSpoolerQueue& SystemSpoolerQueue() {
    static CSystemSpoolerQueue queue;
    return queue;
}
