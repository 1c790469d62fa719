// One poll of a Printer MIB printer as a series of requests: a GetNext walk of
// hrDeviceType to the printer's row, a Get of the printer's own objects, then GetNext
// walks of the marker supplies, input and alert tables, their columns side by side.
// Every walk is bounded (kMaxMibRows rows per column) and must move forward: an agent
// that repeats an identifier or never ends a table fails the poll instead of holding it.
// Pure code; the link sends the requests and hands back the answers.
#pragma once
#include <cstdint>
#include <vector>

#include "driver/kxapi/PrinterMib.h"

enum { kMaxMibRows = 64 };

class CMibWalk {
public:
    enum Goal {
        kGoalDeviceId,  // the printer's row and its description
        kGoalStatus,    // everything the status reply needs
    };
    explicit CMibWalk(Goal goal);

    // The next request; false when the walk is over (done or failed).
    bool NextRequest(uint8_t& pdu, std::vector<COid>& oids) const;
    // The answer to the last request, already checked to be one (request ID, version,
    // community). False when it cannot be an honest answer: the walk has failed.
    bool TakeAnswer(const SnmpMessage& answer);

    bool Done() const { return m_phase == kPhaseDone; }
    bool Failed() const { return m_phase == kPhaseFailed; }
    // What went wrong, for the trace; "" while nothing did.
    const char* Failure() const { return m_failure; }
    uint32_t Device() const { return m_device; }
    const CMibAnswers& Answers() const { return m_answers; }

private:
    enum Phase { kPhaseDevice, kPhaseObjects, kPhaseTables, kPhaseDone, kPhaseFailed };
    struct Column {
        COid prefix;
        COid cursor;
        int rows = 0;
        bool active = true;
    };
    bool Fail(const char* why);
    void StartObjects();
    void StartTables();
    bool TakeDevice(const SnmpMessage& m);
    bool TakeObjects(const SnmpMessage& m);
    bool TakeTables(const SnmpMessage& m);
    std::vector<size_t> Batch() const;

    Goal m_goal;
    Phase m_phase = kPhaseDevice;
    const char* m_failure = "";
    uint32_t m_device = 0;
    COid m_deviceCursor;
    int m_deviceRows = 0;
    std::vector<COid> m_objects;  // still to get
    std::vector<Column> m_columns;
    size_t m_batch = 16;  // columns per request; halved when the agent answers tooBig
    CMibAnswers m_answers;
};
