/*
 * Runs a printer poll as a state machine that the caller drives: NextRequest describes the request
 * of the current phase, TakeAnswer takes in the reply, and the two alternate until NextRequest
 * returns false. The phases go from the device table to the objects to the tables; a known device
 * starts at the objects. Accepted values gather in one map, while each column's cursor marks where
 * its next request resumes. Replies are matched to columns by their position in Batch(), so the
 * bulk setting must not change between a request and its answer.
 */
#include "kxapi/MibWalk.h"

#include "kxapi/SupplyList.h"

namespace {

enum { kTooBig = 1 };

const uint32_t kSupplyColumns[] = {mib::kSupplyClass, mib::kSupplyType,  mib::kSupplyDescription,
                                   mib::kSupplyMax,   mib::kSupplyLevel, mib::kSupplyColorantIndex};
// The colorant's name, which a supply names by its colorant index.
const uint32_t kColorantColumns[] = {mib::kColorantValue};
const uint32_t kInputColumns[] = {mib::kInputType,   mib::kInputDimUnit, mib::kInputFeedDim,   mib::kInputXFeedDim,
                                  mib::kInputMax,    mib::kInputLevel,   mib::kInputMediaName};
const uint32_t kAlertColumns[] = {mib::kAlertSeverity, mib::kAlertGroup, mib::kAlertGroupIndex, mib::kAlertCode};

}  // namespace

CMibWalk::CMibWalk(Goal goal, uint32_t knownDevice) : m_goal(goal), m_deviceCursor(mib::DeviceType()) {
    if (knownDevice) {
        m_device = knownDevice;
        m_checkDevice = true;
        StartObjects();
    }
}

// Ends the walk for good, as no phase follows this one. The text is kept by pointer, so it must
// outlive the walk; returning false lets callers write "return Fail(...)".
bool CMibWalk::Fail(const char* why) {
    m_phase = kPhaseFailed;
    m_failure = why;
    return false;
}

// Indexes of the first m_batch columns still active. A status poll has 18 columns (6 + 7 + 4 + 1),
// so the starting limit of 20 takes them all; at 10, later columns move in as earlier ones end.
std::vector<size_t> CMibWalk::Batch() const {
    std::vector<size_t> batch;
    for (size_t i = 0; i < m_columns.size() && batch.size() < m_batch; ++i)
        if (m_columns[i].active) batch.push_back(i);
    return batch;
}

// Changes nothing in the walk, so asking twice without an answer between gives the same request.
// Progress is made in TakeAnswer alone.
bool CMibWalk::NextRequest(uint8_t& pdu, std::vector<COid>& oids, int32_t* maxRepetitions,
                           int32_t* nonRepeaters) const {
    oids.clear();
    if (maxRepetitions) *maxRepetitions = 0;
    if (nonRepeaters) *nonRepeaters = 0;
    switch (m_phase) {
    case kPhaseDevice:
        pdu = kPduGetNext;
        oids.push_back(m_deviceCursor);
        return true;
    case kPhaseObjects:
        // TakeAnswer tests Combined() without knowing which pointers were passed, so a caller that
        // allows bulk for a status poll must pass both.
        if (Combined() && maxRepetitions && nonRepeaters) {
            // GetBulk asks its non-repeaters as GetNext does: the row before each object
            // gives the object itself (the tables here have one index).
            pdu = kPduGetBulk;
            for (COid o : m_objects) {
                // For a row index of 5 this asks after 4, and the next identifier is 5 itself. The
                // change is made to a copy, because TakeCombined compares the reply with the
                // unchanged m_objects.
                if (o.back() > 0) --o.back();
                oids.push_back(o);
            }
            *nonRepeaters = static_cast<int32_t>(m_objects.size());
            *maxRepetitions = kMibBulkRows;
            for (size_t i : Batch()) oids.push_back(m_columns[i].cursor);
            return true;
        }
        pdu = kPduGet;
        oids = m_objects;
        return true;
    case kPhaseTables:
        pdu = m_bulk ? kPduGetBulk : kPduGetNext;
        if (m_bulk && maxRepetitions) *maxRepetitions = kMibBulkRows;
        for (size_t i : Batch()) oids.push_back(m_columns[i].cursor);
        return true;
    default: return false;
    }
}

void CMibWalk::StartObjects() {
    m_objects = {mib::Instance(mib::DeviceDescr(), m_device)};
    if (m_goal == kGoalStatus) {
        m_objects.push_back(mib::Instance(mib::DeviceStatus(), m_device));
        m_objects.push_back(mib::Instance(mib::PrinterStatus(), m_device));
        m_objects.push_back(mib::Instance(mib::PrinterErrorState(), m_device));
    }
    // A device just found by the walk needs no second look; one from an earlier poll is checked by
    // its type in CheckedDevice.
    if (m_checkDevice) m_objects.push_back(mib::Instance(mib::DeviceType(), m_device));
    m_phase = kPhaseObjects;
    // The columns are needed already in this phase, since a combined request carries their cursors
    // behind the objects.
    if (m_goal == kGoalStatus) AddColumns();
}

void CMibWalk::StartTables() {
    if (m_goal != kGoalStatus) {
        m_phase = kPhaseDone;
        return;
    }
    AddColumns();
    m_phase = Batch().empty() ? kPhaseDone : kPhaseTables;
}

void CMibWalk::AddColumns() {
    // StartTables calls this again after StartObjects did; a second set would ask for each column
    // twice.
    if (!m_columns.empty()) return;
    auto add = [this](const COid& entry, const uint32_t* columns, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Column c;
            c.prefix = mib::Column(entry, columns[i], m_device);
            // Starting at the bare column identifier makes the first GetNext return the column's
            // first row.
            c.cursor = c.prefix;
            m_columns.push_back(c);
        }
    };
    add(mib::SuppliesEntry(), kSupplyColumns, sizeof kSupplyColumns / sizeof kSupplyColumns[0]);
    add(mib::InputEntry(), kInputColumns, sizeof kInputColumns / sizeof kInputColumns[0]);
    add(mib::AlertEntry(), kAlertColumns, sizeof kAlertColumns / sizeof kAlertColumns[0]);
    add(mib::ColorantEntry(), kColorantColumns, sizeof kColorantColumns / sizeof kColorantColumns[0]);
}

bool CMibWalk::TakeAnswer(const SnmpMessage& m) {
    switch (m_phase) {
    case kPhaseDevice: return TakeDevice(m);
    case kPhaseObjects: return Combined() ? TakeCombined(m) : TakeObjects(m);
    case kPhaseTables: return TakeTables(m);
    default: return false;
    }
}

bool CMibWalk::TakeDevice(const SnmpMessage& m) {
    if (m.errorStatus == kSnmpNoSuchName) return Fail("the agent has no device table");
    if (m.errorStatus != 0) return Fail("the agent refused the device walk");
    if (m.bindings.size() != 1) return Fail("an answer with other bindings than asked");
    const SnmpBinding& b = m.bindings[0];
    if (b.value.IsException() || !OidIsBelow(b.oid, mib::DeviceType())) return Fail("no printer in the device table");
    // An equal identifier fails too, as it would make the next request the same as this one.
    if (OidCompare(b.oid, m_deviceCursor) <= 0) return Fail("a walk that does not move forward");
    if (++m_deviceRows > kMaxMibRows) return Fail("no printer among the first rows of the device table");
    m_deviceCursor = b.oid;
    m_answers[b.oid] = b.value;
    // While this gives 0, the phase stays and the next request goes on from the new cursor.
    m_device = MibPrinterDevice(m_answers);
    if (m_device) StartObjects();
    return true;
}

bool CMibWalk::TakeObjects(const SnmpMessage& m) {
    // SNMPv1 refuses a whole Get for one missing object: that one has no value, the
    // others are asked again.
    if (m.errorStatus == kSnmpNoSuchName) {
        if (m.errorIndex < 1 || static_cast<size_t>(m.errorIndex) > m_objects.size())
            return Fail("an error index outside the request");
        // The error index counts from 1: index 2 of four objects erases m_objects[1], and the next
        // Get asks for the other three.
        m_objects.erase(m_objects.begin() + (m.errorIndex - 1));
        // With the last object gone there is nothing left to ask here. If the device type was
        // among those refused, CheckedDevice finds no answer for it and sends the walk back to the
        // device table.
        if (m_objects.empty() && CheckedDevice()) StartTables();
        return true;
    }
    if (m.errorStatus != 0) return Fail("the agent refused the printer's objects");
    if (m.bindings.size() != m_objects.size()) return Fail("an answer with other bindings than asked");
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m.bindings[i].oid != m_objects[i]) return Fail("an answer for other objects than asked");
        m_answers[m_objects[i]] = m.bindings[i].value;
    }
    m_objects.clear();
    if (!CheckedDevice()) return true;
    StartTables();
    return true;
}

// The columns go as well as the answers, because their prefixes were built for the old device.
// Clearing m_checkDevice means this restart happens at most once in a walk. What was learned of
// the agent's size limits (m_batch, m_noCombine) stays.
bool CMibWalk::CheckedDevice() {
    if (!m_checkDevice) return true;
    auto it = m_answers.find(mib::Instance(mib::DeviceType(), m_device));
    if (it != m_answers.end() && it->second.tag == kTagOid && it->second.oid == mib::DevicePrinter()) return true;
    // The row is no longer the printer's (the agent was set up anew): look for it again.
    m_answers.clear();
    m_columns.clear();
    m_device = 0;
    m_checkDevice = false;
    m_deviceCursor = mib::DeviceType();
    m_deviceRows = 0;
    m_phase = kPhaseDevice;
    return false;
}

bool CMibWalk::TakeTables(const SnmpMessage& m) {
    // Taken before any column changes, so it equals the batch the request was built from.
    const std::vector<size_t> batch = Batch();
    if (m.errorStatus == kTooBig) {
        if (m_batch == 1) return Fail("an agent that cannot answer one object");
        // The limit falls 20, 10, 5, 2, 1. No cursor has moved, so the same rows are asked for
        // again, in smaller pieces.
        m_batch /= 2;
        return true;
    }
    if (m.errorStatus == kSnmpNoSuchName) {
        // SNMPv1's end of the MIB for one of the columns.
        if (m.errorIndex < 1 || static_cast<size_t>(m.errorIndex) > batch.size())
            return Fail("an error index outside the request");
        // The other columns keep their cursors and are asked again without this one.
        m_columns[batch[static_cast<size_t>(m.errorIndex - 1)]].active = false;
    } else {
        if (m.errorStatus != 0) return Fail("the agent refused a table walk");
        // GetNext: one binding per column. GetBulk: up to kMibBulkRows rows of them, row
        // by row; an agent may send fewer rows to keep the message small.
        const size_t most = m_bulk ? batch.size() * kMibBulkRows : batch.size();
        if (m.bindings.empty() || m.bindings.size() > most || (!m_bulk && m.bindings.size() != batch.size()))
            return Fail("an answer with other bindings than asked");
        if (!TakeColumns(m.bindings, 0, batch)) return false;
    }
    if (Batch().empty()) m_phase = kPhaseDone;
    return true;
}

bool CMibWalk::TakeColumns(const std::vector<SnmpBinding>& bindings, size_t first, const std::vector<size_t>& batch) {
    for (size_t i = first; i < bindings.size(); ++i) {
        // Bindings go round the batch: with 18 columns, the binding at offset 20 is the second row
        // of batch[2].
        Column& c = m_columns[batch[(i - first) % batch.size()]];
        // A GetBulk goes on past a column's end, so later rows of the same answer can still hold
        // bindings for a column that ended in an earlier row.
        if (!c.active) continue;
        const SnmpBinding& b = bindings[i];
        // An identifier outside the prefix means the agent has run on into whatever follows, which
        // is the normal end of a column.
        if (b.value.IsException() || !OidIsBelow(b.oid, c.prefix)) {
            c.active = false;
            continue;
        }
        if (OidCompare(b.oid, c.cursor) <= 0) return Fail("a walk that does not move forward");
        if (++c.rows > kMaxMibRows) return Fail("a table that does not end");
        c.cursor = b.oid;
        m_answers[b.oid] = b.value;
    }
    return true;
}

bool CMibWalk::TakeCombined(const SnmpMessage& m) {
    if (m.errorStatus == kTooBig) {
        // The phase stays at the objects, but Combined() is now false, so the next request is a
        // plain Get.
        m_noCombine = true;  // the objects alone, then the tables in smaller pieces
        return true;
    }
    if (m.errorStatus != 0) return Fail("the agent refused the printer's objects");
    const std::vector<size_t> batch = Batch();
    const size_t n = m_objects.size();
    // Fewer rows than asked are fine, but every object must have its binding. A known device gives
    // 5 objects and 18 columns, so at most 5 + 18 * 8 = 149 bindings.
    if (m.bindings.size() < n || m.bindings.size() > n + batch.size() * kMibBulkRows)
        return Fail("an answer with other bindings than asked");
    // An object the agent does not have answers with the next one: no value.
    for (size_t i = 0; i < n; ++i)
        if (m.bindings[i].oid == m_objects[i]) m_answers[m_objects[i]] = m.bindings[i].value;
    if (!batch.empty() && !TakeColumns(m.bindings, n, batch)) return false;
    m_objects.clear();
    // The rows were taken in before this check; if the device is no longer the printer, they are
    // dropped with the other answers.
    if (!CheckedDevice()) return true;
    m_phase = Batch().empty() ? kPhaseDone : kPhaseTables;
    return true;
}
