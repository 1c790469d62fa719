// When the status icon tells of a printer with a balloon. Pure: the caller hands in the
// time and the user's quiet, so every rule is tested without a shell or a clock.
//
// The icon follows every change at once; a balloon is rarer:
// - a loss of connection shorter than the grace time is a flap and gives no balloon; a
//   printer that flaps again and again within the flap window gets one balloon that it
//   keeps losing its connection, and a loss that outlasts the grace time one that it is
//   lost;
// - a second balloon for the same printer comes only when its severity rises (warning,
//   lost, error); once it has been fine for the grace time, the next trouble is news;
// - a recovery changes the icon and shows no balloon;
// - while the user is quiet (busy, presenting, full screen, quiet time) a balloon is
//   held; the newest held one is shown when the user is back, if what it tells of
//   still holds.
#pragma once
#include <cstdint>
#include <deque>

struct TrayNoticeSettings {
    uint32_t graceMs = 30000;
    uint32_t flapWindowMs = 300000;  // flaps this close together count as one run
    unsigned flapCount = 3;          // short losses in the window that make a run
};

enum TrayNoticeKind {
    TRAY_NOTICE_NONE = 0,
    TRAY_NOTICE_STATE = 1,     // the printer's status message, for the state it was due for
    TRAY_NOTICE_FLAPPING = 2,  // "keeps losing its connection"
};

// The balloon's dwInfoFlags: its icon by the state, quiet time respected, and no sound of
// the shell's when the program played the printer's own.
uint32_t TrayBalloonFlags(int state, bool ownSound);

class CTrayNotices {
public:
    explicit CTrayNotices(const TrayNoticeSettings& settings = TrayNoticeSettings()) : m_settings(settings) {}
    void SetSettings(const TrayNoticeSettings& settings) { m_settings = settings; }

    // A report of the printer's state (TrayState) at `now` (milliseconds, wrapping);
    // `wanted`: the user's notification choices ask to be told of this condition.
    void OnState(int state, bool wanted, uint32_t now);
    // The balloon to show now, or none (nothing due, or held while `quiet`). A kind
    // returned is told; the state it tells of is DueState().
    TrayNoticeKind Take(uint32_t now, bool quiet);
    int DueState() const { return m_dueState; }
    // Whether a balloon is due and waits (for the user, when Take was asked quiet).
    bool HasDue() const { return m_due != TRAY_NOTICE_NONE; }
    uint32_t NextCheckMs(uint32_t now) const;

    // How serious a state is for the rule of rising severity.
    static int Rank(int state);

private:
    void Advance(uint32_t now);
    void Due(TrayNoticeKind kind, int state);

    TrayNoticeSettings m_settings;
    int m_state = -1;
    int m_told = 0;  // the highest rank told since the printer was last fine
    bool m_fine = true;
    uint32_t m_fineSince = 0;
    bool m_lost = false, m_lossWanted = false, m_lossTold = false;
    uint32_t m_lossStart = 0;
    std::deque<uint32_t> m_flaps;  // when each short loss ended
    bool m_flapTold = false;
    uint32_t m_lastLoss = 0;
    bool m_everLost = false;
    TrayNoticeKind m_due = TRAY_NOTICE_NONE;
    int m_dueState = 0;
};
