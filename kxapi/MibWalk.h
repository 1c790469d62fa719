// One poll of a Printer MIB printer as a series of requests: a GetNext walk of
// hrDeviceType to the printer's row, a Get of the printer's own objects, then GetNext
// walks of the marker supplies, input and alert tables, their columns side by side (one
// GetBulk for several rows of each when the agent speaks v2c).
// Every walk is bounded (kMaxMibRows rows per column) and must move forward: an agent
// that repeats an identifier or never ends a table fails the poll instead of holding it.
// Pure code; the link sends the requests and hands back the answers.
#pragma once
#include <cstdint>
#include <vector>

#include "kxapi/PrinterMib.h"

enum { kMaxMibRows = 64, kMibBulkRows = 8 };

class CMibWalk {
public:
    enum Goal {
        kGoalDeviceId,  // the printer's row and its description
        kGoalStatus,    // everything the status reply needs
    };
    // knownDevice: the printer's hrDeviceIndex from an earlier poll, 0 for none; the walk
    // checks it is still the printer's row and looks for the row again if not.
    explicit CMibWalk(Goal goal, uint32_t knownDevice = 0);

    // Table walks may use GetBulk (an agent that answered in v2c).
    void AllowBulk(bool allow) { m_bulk = allow; }
    // The next request; false when the walk is over (done or failed). maxRepetitions and
    // nonRepeaters are set for a GetBulk. With GetBulk and a known device, one request
    // asks for the printer's objects and the first rows of every table together.
    bool NextRequest(uint8_t& pdu, std::vector<COid>& oids, int32_t* maxRepetitions = nullptr,
                     int32_t* nonRepeaters = nullptr) const;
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
    // False (and the walk back at the device table) when a device from an earlier poll
    // is no longer the printer's row.
    bool CheckedDevice();
    bool TakeDevice(const SnmpMessage& m);
    bool TakeObjects(const SnmpMessage& m);
    bool TakeTables(const SnmpMessage& m);
    bool TakeCombined(const SnmpMessage& m);
    // Column bindings from `first` on, row by row over the batch.
    bool TakeColumns(const std::vector<SnmpBinding>& bindings, size_t first, const std::vector<size_t>& batch);
    void AddColumns();
    bool Combined() const { return m_bulk && !m_noCombine && m_goal == kGoalStatus; }
    std::vector<size_t> Batch() const;

    Goal m_goal;
    Phase m_phase = kPhaseDevice;
    const char* m_failure = "";
    uint32_t m_device = 0;
    COid m_deviceCursor;
    int m_deviceRows = 0;
    std::vector<COid> m_objects;  // still to get
    std::vector<Column> m_columns;
    size_t m_batch = 20;  // columns per request (every column of a poll); halved when the agent answers tooBig
    bool m_bulk = false;
    bool m_checkDevice = false;  // the device came from an earlier poll
    bool m_noCombine = false;    // the agent found objects and tables together too big
    CMibAnswers m_answers;
};
