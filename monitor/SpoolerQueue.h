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
        JobQueueEmpty,   // no job (also: the queue reports no size, as an empty one does)
        JobQueryFailed,  // the size query failed for another reason
        JobUnreadable,   // a job is there but could not be read
        JobFound,        // *returned and *document describe the first job
    };
    virtual FirstJob ReadFirstJob(const char* printer, DWORD* returned, std::string* document) = 0;

    // Jobs of a printer shared by a server are counted at the server only on NT.
    virtual bool IsNtPlatform() = 0;
};

// The spooler of this computer.
CSpoolerQueue& SystemSpoolerQueue();
