#include <windows.h>
#include <shellapi.h>

#include "driver/trayicon/TrayNotice.h"

#include "driver/trayicon/TrayState.h"

namespace {

// How often a held balloon looks whether the user is back.
const uint32_t kHeldCheckMs = 2000;

bool Reached(uint32_t now, uint32_t since, uint32_t span) { return now - since >= span; }

}  // namespace

int CTrayNotices::Rank(int state) {
    switch (state) {
    case TRAY_WARNING: return 1;
    case TRAY_NO_CONNECTION: return 2;
    case TRAY_ERROR: return 3;
    default: return 0;
    }
}

void CTrayNotices::Due(TrayNoticeKind kind, int state) {
    // Only the newest waits: an older one held for the user is replaced.
    m_due = kind;
    m_dueState = state;
    const int rank = Rank(state);
    if (rank > m_told) m_told = rank;
}

void CTrayNotices::Advance(uint32_t now) {
    // Fine for the grace time: the next trouble is news again.
    if (m_fine && m_told && Reached(now, m_fineSince, m_settings.graceMs)) m_told = 0;
    // No loss for the whole window: the run of flaps is over.
    if (m_everLost && !m_lost && Reached(now, m_lastLoss, m_settings.flapWindowMs)) {
        m_flaps.clear();
        m_flapTold = false;
    }
    while (!m_flaps.empty() && Reached(now, m_flaps.front(), m_settings.flapWindowMs)) m_flaps.pop_front();
    // A loss that outlasts the grace time is told as a loss.
    if (m_lost && !m_lossTold && Reached(now, m_lossStart, m_settings.graceMs)) {
        m_lossTold = true;
        if (m_lossWanted && Rank(TRAY_NO_CONNECTION) > m_told) Due(TRAY_NOTICE_STATE, TRAY_NO_CONNECTION);
    }
}

void CTrayNotices::OnState(int state, bool wanted, uint32_t now) {
    Advance(now);
    const int before = m_state;
    m_state = state;
    const int rank = Rank(state);
    if (rank == 0) {
        if (!m_fine) m_fineSince = now;
        m_fine = true;
    } else {
        m_fine = false;
    }
    if (state == TRAY_NO_CONNECTION && before != TRAY_NO_CONNECTION) {
        m_lost = m_everLost = true;
        m_lossStart = m_lastLoss = now;
        m_lossWanted = wanted;
        m_lossTold = false;
        return;
    }
    if (state != TRAY_NO_CONNECTION && before == TRAY_NO_CONNECTION) {
        m_lost = false;
        m_lastLoss = now;
        if (!m_lossTold) {
            m_flaps.push_back(now);
            if (m_flaps.size() >= m_settings.flapCount && !m_flapTold && m_lossWanted) {
                m_flapTold = true;
                Due(TRAY_NOTICE_FLAPPING, TRAY_NO_CONNECTION);
            }
        }
    }
    if (rank > 0 && wanted && rank > m_told) Due(TRAY_NOTICE_STATE, state);
}

TrayNoticeKind CTrayNotices::Take(uint32_t now, bool quiet) {
    Advance(now);
    if (m_due == TRAY_NOTICE_NONE) return TRAY_NOTICE_NONE;
    // A held balloon that no longer tells the truth is dropped: the state it told of has
    // passed, or the printer stopped flapping.
    const bool holds = m_due == TRAY_NOTICE_FLAPPING ? (m_lost || !Reached(now, m_lastLoss, m_settings.graceMs))
                                                     : m_state == m_dueState;
    if (!holds) {
        m_due = TRAY_NOTICE_NONE;
        return TRAY_NOTICE_NONE;
    }
    if (quiet) return TRAY_NOTICE_NONE;
    const TrayNoticeKind kind = m_due;
    m_due = TRAY_NOTICE_NONE;
    return kind;
}

uint32_t CTrayNotices::NextCheckMs(uint32_t now) const {
    uint32_t next = m_due != TRAY_NOTICE_NONE ? kHeldCheckMs : 0;
    if (m_lost && !m_lossTold && m_lossWanted) {
        const uint32_t gone = now - m_lossStart;
        const uint32_t left = gone >= m_settings.graceMs ? 1 : m_settings.graceMs - gone;
        if (!next || left < next) next = left;
    }
    return next;
}

uint32_t TrayBalloonFlags(int state, bool ownSound) {
    uint32_t flags = state == TRAY_WARNING ? NIIF_WARNING : NIIF_ERROR;
    // Windows 10 turns a balloon into a toast that would play the system's sound.
    flags |= NIIF_RESPECT_QUIET_TIME;
    if (ownSound) flags |= NIIF_NOSOUND;
    return flags;
}
