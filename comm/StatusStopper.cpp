/*
 * Holds a copy of the status shown when a command was sent and compares each new status with it.
 * SetStopper arms the comparison, AcceptStatus asks the stopper rules for a verdict, and a verdict
 * that ends the hold, or CancelStopper, drops the copy.
 */
#include "comm/StatusStopper.h"

#include "comm/StopperRules.h"
#include "foundation/Trace.h"

int StopperRankOf(const CStatusObject& status) {
    switch (status.GetSeverity()) {
    case STATUS_SEVERITY_ERROR: return STOPPER_RANK_ERROR;
    case STATUS_SEVERITY_WARNING: return STOPPER_RANK_WARNING;
    default: return STOPPER_RANK_OTHER;
    }
}

int CStatusStopper::SetStopper(int kind, const CStatusObject* status) {
    CTraceScope trace("CStatusStopper::SetStopper");
    trace.Write("dwCondition : %d\n", kind);
    const int previous = m_kind;
    m_kind = kind;
    m_saved.reset();
    if (status) {
        try {
            m_saved.reset(new CStatusObject(*status));
        } catch (...) {
            m_saved.reset();
        }
    }
    // Without a copy there is nothing to compare with, so a null status or a failed copy disarms
    // the stopper; the previous kind is still returned.
    if (!m_saved) {
        trace.Write("Setting failure. (Save status)\n");
        m_kind = 0;
    }
    return previous;
}

int CStatusStopper::CancelStopper() {
    const int previous = m_kind;
    m_kind = 0;
    m_saved.reset();
    return previous;
}

int CStatusStopper::AcceptStatus(const CStatusObject* status, int popupDue, int layoutType) {
    if (!status) return 0;
    if (!m_saved) {
        // Nothing to compare with: whatever the kind, there is nothing to hold back.
        m_kind = 0;
        return 1;
    }
    const StatusDataBlock& a = status->Block();
    const StatusDataBlock& b = m_saved->Block();
    // The two detail fields are compared besides Compare, so a change in either one alone counts
    // as a difference.
    const bool differs = status->Compare(m_saved.get()) != 0 || a.detailA != b.detailA || a.detailB != b.detailB;
    const int rank = RankStatus(StopperRankOf(*status), status->GetNotifyItem(), StopperRankOf(*m_saved),
                                m_saved->GetNotifyItem());
    const StopperVerdict verdict = DecideStopper(m_kind, differs, popupDue != 0, layoutType, rank);
    // Two of the verdicts let the status through; this one also ends the hold, so later statuses
    // pass without comparison.
    if (verdict == STOPPER_ACCEPT_AND_CANCEL) CancelStopper();
    return verdict == STOPPER_KEEP ? 0 : 1;
}
