// CPwtDialog: the status window of one printer, and the window the background monitor of
// that printer lives on. It takes every status the polling thread produces, decides the
// layout with the user's notification settings, lets the view draw the status, plays
// its sound, sends the printer control commands, and ends the window loop when
// monitoring is over.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "comm/StatusStopper.h"
#include "foundation/Handles.h"
#include "ui/Gdi.h"
#include "ui/ModelessDialog.h"
#include "window/DialogView.h"
#include "window/ErrorNotice.h"
#include "window/NotifyCache.h"
#include "window/SoundPlayer.h"

class CPrinterInfo;
class CStatusThread;
class CMonitor;
class CKxChannel;


class CPwtDialog : public CModelessDialog {
public:
    explicit CPwtDialog(HWND owner = nullptr);
    ~CPwtDialog() override;

    BOOL PreTranslateMessage(MSG* message) override;
    // type 3 opened by the user, 1 by the background monitor. 2 without a window when a
    // pointer is missing or the polling thread did not start; else the code given to
    // EndDialog.
    virtual int DoModal(int type, CPrinterInfo* printer, CStatusThread* thread, CMonitor* monitor);
    BOOL OnInitDialog() override;
    virtual void OnOK();
    void EndDialog(int result);

    // 1 if a sound was started.
    int SetSoundStatus(CStatusObject* status, int keep);
    // The once-a-day bookkeeping after each status; 1 if a value was written.
    int UpdateDailyLimit(WORD* notifiedBits);

    int GetDialogType() const { return m_view.GetDialogType(); }
    CDialogView& View() { return m_view; }
    const CStatusObject* CurrentStatus() const { return m_current; }
    int ControlState() const { return m_controlState; }

protected:
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnTimer(UINT_PTR id) override;
    bool OnClose() override;
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT* item) override;
    bool OnSysCommand(UINT command, LPARAM lParam) override;
    bool OnCopyData(HWND from, const COPYDATASTRUCT* data) override;
    bool OnShowWindow(bool shown, UINT status) override;
    bool OnMove(int x, int y) override;
    bool OnDpiChanged(int dpi, const RECT* suggested) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnStatusArrival();
    // What the thread stores now, taken before the status object is made from it.
    struct SReplySnapshot {
        int hasReply = -1;
        int option = 0;
        int error = 0;
        unsigned channel = 0;
        std::vector<uint8_t> reply;
        std::vector<uint8_t> supplies;  // the supply records' bytes
        bool SameAs(const SReplySnapshot& other) const;
    };
    void TakeSnapshot(SReplySnapshot& out);
    bool IsRepeatedReply();
    void OnRepeatedReply();
    void RememberReply(int popup, bool keep);
    void ForgetReply();
    // Tells the polling thread whether an unchanged reply needs to reach this window.
    void UpdateQuietRepeats();
    int GetStatusClass() const;
    int PrintingState() const;
    bool IsPopupDue() const;
    int DecideDialogType(bool keep) const;
    void UpdateDialogType(bool keep);
    bool NoticeHeld();
    void PlaceWindow(int type);
    void SavePopupPosition();
    void OnOpenRequest(const COPYDATASTRUCT* data);
    void OnDetailButton();
    void OnControlButton(UINT id);
    void BeginCommandWait();
    void EndCommandWait(bool timedOut);
    int SendCmdAndDisplayDumSts(int code, int network, int byJob, int dummyStatus);
    void Refresh();
    void StartOrderProgram(const char* printer, const char* driver, bool automatic);
    void CheckAutoOrder(CStatusObject* status, bool keep);
    void OnCommandData(LPARAM handle);
    int IsTargetCommandResponce(const BYTE* data, int length);
    void CheckProtocolError();
    void ShowProtocolError();
    int NetworkFlag() const;
    void ReleaseCurrent();
    static std::unique_ptr<CStatusObject> CopyOf(const CStatusObject* status, const char* failure);

    CPrinterInfo* m_printer = nullptr;
    CMonitor* m_monitor = nullptr;
    CStatusThread* m_thread = nullptr;
    CHandle m_table;  // this window's record of the instance table
    std::unique_ptr<CSoundPlayer> m_sound;
    std::unique_ptr<CStatusObject> m_prevSoundStatus;
    // Where a printer command of a control button stands.
    enum {
        CONTROL_IDLE = 0,
        CONTROL_PENDING = 1,      // sent only if the next status is still the same
        CONTROL_WAITING = 2,      // sent; the stopper waits for its effect
        CONTROL_RESET_SENT = 16,  // a reset went out: the next status is taken as new
    };
    int m_controlState = CONTROL_IDLE;
    DWORD m_commandTick = 0;
    struct SPending {
        int statusNumber;
        int code;
        int network;
        int byJob;
        int dummy;
    } m_pending{};
    std::string m_pendingHost;
    WORD m_orderBitsMonitor = 0;
    WORD m_orderBitsDetail = 0;
    WORD m_notifiedBits = 0;
    std::unique_ptr<CStatusObject> m_noPopupCloseStatus;
    CDialogView m_view;
    int m_initialType = 3;
    int m_popupPlacement = 0;
    int m_autoHide = 0;
    CStatusObject* m_current = nullptr;  // owned; handed back to the polling thread
    CKxChannel* m_channel = nullptr;
    std::unique_ptr<CErrorNotice> m_notice;
    std::unique_ptr<CStatusObject> m_closeStatus;
    HACCEL m_accelerators = nullptr;
    CStatusStopper m_stopper;
    CIcon m_smallIcon;
    CIcon m_bigIcon;
    bool m_ended = false;

    // Notification settings kept between statuses; installed as the status objects'
    // environment while the window runs.
    CNotifyCache m_notifyCache;
    IStatusEnvironment* m_previousEnvironment = nullptr;
    bool m_environmentInstalled = false;
    // The reply behind the status shown, and what a repeat of it needs to know.
    SReplySnapshot m_shownReply;
    SReplySnapshot m_newReply;
    bool m_repeatable = false;
    int m_repeatType = 0;
    DWORD m_repeatDay = 0;
    bool m_repeatKeep = false;
    // The polling thread keeps unchanged replies to itself (and a timer wakes the window
    // when the day turns, for the once-a-day rule).
    bool m_quiet = false;
};
