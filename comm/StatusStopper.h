// CStatusStopper: after a control command the status window keeps showing the status it
// had until the printer's state moves on; the stopper decides which new statuses pass.
// Used on the window thread only.
#pragma once
#include <windows.h>

#include <memory>

#include "status/StatusObject.h"

class CStatusStopper {
public:
    CStatusStopper() = default;
    virtual ~CStatusStopper() = default;
    CStatusStopper(const CStatusStopper&) = delete;
    CStatusStopper& operator=(const CStatusStopper&) = delete;

    // Kind 1: a control command was sent; 2 and 3: after an automatic command. Keeps a copy
    // of the status; returns the previous kind.
    int SetStopper(int kind, const CStatusObject* status);
    int CancelStopper();
    int GetKind() const { return m_kind; }
    // 1: show the new status, 0: keep showing the previous one.
    int AcceptStatus(const CStatusObject* status, int popupDue, int layoutType);

private:
    int m_kind = 0;
    std::unique_ptr<CStatusObject> m_saved;
};

// The severity of a status as the stopper ranks it (STOPPER_RANK_*).
int StopperRankOf(const CStatusObject& status);
