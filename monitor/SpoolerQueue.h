// What the background monitor asks the spooler: whether a printer is paused and what
// its first queued job is. Behind an interface because a test cannot pause a printer or
// queue a job on every spooler it runs against.
#pragma once
#include <windows.h>

#include <string>

class CSpoolerQueue {
public:
    virtual ~CSpoolerQueue() = default;

    // The level-2 status word; false when the printer cannot be opened or read.
    virtual bool GetStatusWord(const char* printer, DWORD* status) = 0;

    enum FirstJob {
        JobCannotOpen,   // the printer cannot be opened
        JobQueueEmpty,   // no job: the query succeeds, or fails only for the missing buffer
        JobQueryFailed,  // the queue cannot be read (no rights, a stopped spooler)
        JobUnreadable,   // a job is there but could not be read
        JobFound,        // *returned and *document describe the first job
    };
    virtual FirstJob ReadFirstJob(const char* printer, DWORD* returned, std::string* document) = 0;

    // Jobs of a printer shared by a server are counted at the server only on NT.
    virtual bool IsNtPlatform() = 0;
};

// The spooler of this computer.
CSpoolerQueue& SystemSpoolerQueue();

// One query for the first job of an open printer at level 2 (EnumJobsA's contract): a
// null buffer asks for the size. The spooler's own, or a test's.
using EnumFirstJobFn = BOOL (*)(HANDLE printer, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
// The first job of an open printer as the background monitor reads it.
CSpoolerQueue::FirstJob ReadFirstJob(HANDLE printer, EnumFirstJobFn enumJobs, DWORD* returned,
                                     std::string* document);
