/*
 * Runs the status window of one printer, from taking over the polling thread to shutting it down.
 * DoModal stores the printer, thread and monitor, OnInitDialog connects the window to them, and
 * from then on WM_STT_GET_STATUS leads to OnStatusArrival, which picks the status to show, plays
 * its sound, decides the layout and may start an order. A reply equal to the last one takes a
 * short path, and actions that could change the outcome call ForgetReply first. Button commands
 * move through m_controlState while m_stopper holds the status shown. UpdateDialogType can end the
 * window, so callers test m_ended before going on.
 */
#include "window/PwtDialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "about/AboutBox.h"
#include "comm/CommandReplyTrace.h"
#include "comm/ControlCommand.h"
#include "comm/KxChannel.h"
#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/InstanceRecord.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "monitor/InstanceTable.h"
#include "monitor/Monitor.h"
#include "monitor/RequestPacket.h"
#include "resources/pwtres.h"
#include "status/NotifyItems.h"
#include "ui/TextFit.h"
#include "window/DialogRules.h"
#undef SEVERITY_ERROR  // winerror.h's; the status object has its own
#include "status/StatusInfo.h"
#include "status/StatusObject.h"

namespace {
// Goes with commands sent through SendCmdAndDisplayDumSts; the commands sent directly in this code
// pass 0 in its place.
const BYTE kControlKind = 0x77;
// Used twice: as the length of the stopper timer and as the limit OnStatusArrival checks against
// m_commandTick.
const DWORD kStopperTimeoutMs = 20000;
// Ends the wait for a command's effect even when no status arrives in time (the polling
// interval of a network printer is longer than the wait).
const UINT_PTR kStopperTimer = 10;
// Wakes a window whose unchanged statuses stay with the polling thread when the day
// turns: the once-a-day rule may let a condition pop up again.
const UINT_PTR kDayTimer = 11;
// While the user is quiet (presenting, full screen, quiet time) a job's monitor holds its
// pop-up and sound and looks again this often.
const UINT_PTR kQuietTimer = 12;
const UINT kQuietCheckMs = 2000;

// Milliseconds until a second past the next local midnight.
UINT MsUntilTomorrow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // Example: at 23:59:30.000 elapsed is 86,370,000 ms, so 30,000 ms are left and the result is
    // 31,000. The extra second keeps the timer from firing while the old date still holds.
    const UINT elapsed = ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
    return 24u * 3600u * 1000u - elapsed + 1000u;
}
// CheckProtocolError stores the last error text here and ShowProtocolError reads it back. Both use
// PrinterOrPort as the value's name, so they must go on using the same one.
const char kProtocolKey[] = "software\\KARVO\\PWT3\\PWTData";

const char* PrinterOrPort(const CPrinterInfo* info) { return info->printer[0] ? info->printer : info->port; }
}  // namespace

// The cache wraps the default environment from the start, but the rest of the program sees it only
// once OnInitDialog installs it.
CPwtDialog::CPwtDialog(HWND owner) : CModelessDialog(IDD_STATUS, owner), m_notifyCache(DefaultStatusEnvironment()) {
    ApplyTraceMaskSetting(false);
}

CPwtDialog::~CPwtDialog() {
    // The installed environment is a member of this object, so the previous one must be back
    // before the member is destroyed.
    if (m_environmentInstalled) SetStatusEnvironment(m_previousEnvironment);
    // EndDialog has normally released the status already; this covers a window that went away
    // without it.
    if (m_current) {
        if (m_thread) m_thread->ReleaseStatusObject(m_current);
        else delete m_current;
        m_current = nullptr;
    }
}

// Gives null for a null status and also when copying throws, since no exception may leave a window
// procedure. Callers treat null as "no earlier status", so a failed copy can make a condition
// count as new again, but it does not stop the window.
std::unique_ptr<CStatusObject> CPwtDialog::CopyOf(const CStatusObject* status, const char* failure) {
    if (!status) return nullptr;
    std::unique_ptr<CStatusObject> copy;
    try {
        copy.reset(new CStatusObject(*status));
    } catch (...) {
        copy.reset();
    }
    if (!copy && failure) {
        CTraceScope trace("CPwtDialog");
        trace.Write("%s\n", failure);
    }
    return copy;
}

int CPwtDialog::DoModal(int type, CPrinterInfo* printer, CStatusThread* thread, CMonitor* monitor) {
    // 2 is returned without a window ever being created, both here and when the thread failed to
    // initialise.
    if (!printer || !thread || !monitor) return 2;
    int state = 0, code = 0;
    if (!thread->GetInitResult(&state, &code)) {
        if (state == 3 && code == COMM_ACCESS_DENIED) {
            // A new CErrorNotice already starts with the refused code, so Show works without
            // SetCode.
            CErrorNotice notice(nullptr, printer->resourceModule);
            notice.Show();
        }
        return 2;
    }
    m_printer = printer;
    m_thread = thread;
    m_monitor = monitor;
    m_initialType = type;
    if (printer->resourceModule) SetModule(printer->resourceModule);
    ::InitCommonControls();
    return Run();
}

BOOL CPwtDialog::PreTranslateMessage(MSG* message) {
    if (m_accelerators && m_window && ::TranslateAcceleratorA(m_window, m_accelerators, message)) return TRUE;
    return FALSE;
}

// Gives 0 as long as no channel has been obtained, which is also the answer for a channel that is
// not a network one.
int CPwtDialog::NetworkFlag() const { return m_channel && m_channel->GetChannelNumber() == KX_CHANNEL_NETWORK ? 1 : 0; }

int CPwtDialog::GetStatusClass() const {
    if (!m_current) return 0;
    return StatusClassOf(m_current->StatusNumber(), m_current->GetSeverity());
}

int CPwtDialog::PrintingState() const { return m_current ? m_current->GetPrintingState() : 0; }

// Status objects taken from the thread go back to the thread; a plain delete is left for the case
// without one.
void CPwtDialog::ReleaseCurrent() {
    if (!m_current) return;
    if (m_thread) m_thread->ReleaseStatusObject(m_current);
    else delete m_current;
    m_current = nullptr;
}

BOOL CPwtDialog::OnInitDialog() {
    // The user's list of watched printers, which holds this printer's settings key.
    char watched[sizeof m_printer->settingsKey];
    // The list's key is the settings key without its last part: "A\B\Printer" becomes "A\B".
    // Without a backslash the path becomes empty, the watch fails, and settings are read from the
    // source each time.
    lstrcpynA(watched, m_printer->settingsKey, sizeof watched);
    if (char* last = std::strrchr(watched, '\\')) *last = '\0';
    else watched[0] = '\0';
    m_notifyCache.Watch(watched);
    m_previousEnvironment = SetStatusEnvironment(&m_notifyCache);
    m_environmentInstalled = true;

    HWND live = nullptr;
    HANDLE table = nullptr;
    // The window is entered in the table before the init mutex is released, so whoever gets the
    // mutex next can already find it there.
    RegisterInstance(m_printer->printer, m_printer->port, m_printer->userName, m_printer->model, INSTANCE_KIND_STATUS,
                     m_window, &live, &table);
    m_table.Attach(table);
    m_monitor->ReleaseInitMutex();

    m_sound.reset(new (std::nothrow) CSoundPlayer(m_printer->model));
    // A disabled player is dropped; SetSoundStatus takes a null m_sound to mean silence.
    if (m_sound && !m_sound->IsEnabled()) m_sound.reset();

    HMODULE module = GetModule();
    CText about;
    if (about.LoadFromResource(IDS_ABOUT_MENU, module)) {
        if (HMENU menu = ::GetSystemMenu(m_window, FALSE)) {
            ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    // The icons are kept in members because WM_SETICON does not copy them: the window goes on
    // using these handles.
    m_smallIcon.Reset(static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
    m_bigIcon.Reset(static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    if (m_smallIcon) ::SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.Get()));
    if (m_bigIcon) ::SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.Get()));
    m_accelerators = ::LoadAcceleratorsA(module, MAKEINTRESOURCEA(IDR_STATUS_ACCEL));

    CText title;
    GetWindowTextString(m_window, title);
    title += " : ";
    title += PrinterOrPort(m_printer);
    ::SetWindowTextA(m_window, title);

    m_notice.reset(new (std::nothrow) CErrorNotice(m_window, module));

    SViewSettings settings{m_printer->profilePath, m_printer->model};
    m_view.ConsumablesSection().SetDriverName(m_printer->driver);
    m_view.Init(m_window, module, settings);

    // A monitor that starts hidden is already put at the pop-up's place, and m_autoHide marks it
    // as a window that may hide itself again.
    if (m_initialType == LAYOUT_HIDDEN) {
        m_popupPlacement = m_autoHide = 1;
        PlaceWindow(LAYOUT_POPUP);
    } else {
        m_popupPlacement = m_autoHide = 0;
        PlaceWindow(LAYOUT_DETAIL);
    }
    m_view.ChangeDialogType(m_initialType);
    // OnStatusArrival returns at once while the thread has no window, so this has to come before
    // the call below.
    m_thread->SetWindow(m_window);
    // A change of the notification settings must show even while no status wakes us.
    m_notifyCache.NotifyWindow(m_window, WM_STT_GET_STATUS);
    // Handles a status the thread may already have, without waiting for its next message.
    OnStatusArrival();
    // The view gave the focus to the default button (a hidden window none at all). TRUE
    // would have the dialog manager move it to the first tab stop, the read-only detail
    // text, where nothing is to be typed and only a caret would blink.
    return FALSE;
}

// For a window already showing, it is enough that the status calls for a pop-up. A hidden one must
// also differ from what the user closed last and from what was closed with the no-pop-up rule;
// otherwise it would come back right after OK.
bool CPwtDialog::IsPopupDue() const {
    if (!m_current || !m_current->IsPopupNeeded(nullptr)) return false;
    if (GetDialogType() != LAYOUT_HIDDEN) return true;
    return m_current->IsNewPopup(m_closeStatus.get()) && m_current->IsNewPopup(m_noPopupCloseStatus.get());
}

int CPwtDialog::DecideDialogType(bool keep) const {
    // The leading :: is needed: the plain name would find this method itself.
    return ::DecideDialogType(IsPopupDue(), GetDialogType(), m_autoHide != 0, keep, m_stopper.GetKind());
}

// May end the window, so callers must check m_ended before they use the thread, the view or the
// status again.
void CPwtDialog::UpdateDialogType(bool keep) {
    int type = DecideDialogType(keep);
    if (type == LAYOUT_NONE) {
        EndDialog(2);
        return;
    }
    if (type == GetDialogType()) return;
    // The window stays hidden for now; NoticeHeld has started the timer that will try again.
    if (type == LAYOUT_POPUP && NoticeHeld()) return;
    if (type == LAYOUT_POPUP) {
        // Moved while still hidden, so the pop-up does not appear in one place and jump to
        // another.
        m_popupPlacement = m_autoHide = 1;
        PlaceWindow(LAYOUT_POPUP);
    }
    m_view.ChangeDialogType(type);
}

void CPwtDialog::OnStatusArrival() {
    CTraceScope trace("WM_STT_GET_STATUS");
    // A status message may still be in the queue after EndDialog has taken the window away from
    // the thread.
    if (m_ended || !m_thread || !m_thread->GetWindow()) return;
    // A changed setting can alter the result for the very same reply, so that reply must take the
    // full path.
    if (m_notifyCache.Refresh()) {
        trace.Write("Notification settings changed.\n");
        ForgetReply();
    }
    if (IsRepeatedReply()) {
        OnRepeatedReply();
        if (!m_ended) UpdateQuietRepeats();
        return;
    }
    int error = 0;
    std::vector<KxSupplyRecord> supplies;
    // The object returned must either become m_current or go back through ReleaseStatusObject;
    // each path below does one of the two.
    CStatusObject* status = m_thread->GetStatusObject(&error, &supplies);
    if (!status) {
        trace.Write("New status is not found.\n");
        if (m_controlState == CONTROL_WAITING) EndCommandWait(false);
        m_controlState = CONTROL_IDLE;
        return;
    }
    if (!m_channel) {
        m_channel = m_thread->GetCommandChannel();
        if (m_channel) m_channel->SetOption(KX_OPTION_NOTIFY_WINDOW, m_window);
    }
    // The supplies are the newest poll's even when the status shown goes on.
    m_view.SetSupplyRecords(std::move(supplies));

    // A button asked for a new poll before its command is sent. The command goes out only if the
    // status number and the job's host are still those seen at the press; otherwise it is dropped
    // and this status is handled like any other, so the command cannot hit another user's job.
    if (m_controlState == CONTROL_PENDING) {
        m_controlState = CONTROL_IDLE;
        if (status->StatusNumber() == m_pending.statusNumber && status->JobHostName() == m_pendingHost) {
            m_thread->ReleaseStatusObject(status);
            if (SendCmdAndDisplayDumSts(m_pending.code, m_pending.network, m_pending.byJob, m_pending.dummy) == 1 &&
                !m_ended)
                BeginCommandWait();
            return;
        }
    }
    if (m_controlState == CONTROL_WAITING) {
        // Kind 0 means the stopper has let go, so the wait ends normally. The unsigned subtraction
        // also holds when the tick count wraps: from 0xFFFFFF00 to 0x00000100 gives 0x200, or 512
        // ms.
        if (m_stopper.GetKind() == 0) EndCommandWait(false);
        else if (::GetTickCount() - m_commandTick >= kStopperTimeoutMs) EndCommandWait(true);
    }

    int popup = status->IsPopupNeeded(nullptr);
    int cmp;
    if (!m_current) {
        // cmp steers the rest: 1 and 2 can clear what was closed and sounded, -1 takes the new
        // status as already seen, and 0 means no change. The first status, and the first after a
        // reset, count as 1 without a comparison.
        cmp = 1;
    } else if (m_controlState == CONTROL_RESET_SENT) {
        cmp = 1;
        m_controlState = CONTROL_IDLE;
    } else {
        cmp = status->Compare(m_current);
    }
    // Copied now because ReleaseCurrent below gives the object away, while the pop-up test further
    // down still needs it.
    std::unique_ptr<CStatusObject> previous = CopyOf(m_current, "PrinterStatus error");

    // The stopper may refuse a status that arrives while a command is being carried out; the one
    // shown then stays.
    if (!m_current || m_stopper.AcceptStatus(status, popup, GetDialogType())) {
        ReleaseCurrent();
        m_current = status;
        if (m_channel) {
            int stopperKind = 0;
            int command = m_current->GetAutoCommand(&stopperKind);
            // Commands 1 and 2 are sent; other values are ignored. The stopper kind is separate
            // from the command: 1 sets stopper 2, and 2 sets stopper 3.
            if (command == 1 || command == 2)
                SendControlCommand(m_channel->GetHandle(), static_cast<BYTE>(command), NetworkFlag(), 0, 0);
            if (stopperKind == 1) m_stopper.SetStopper(2, m_current);
            else if (stopperKind == 2) m_stopper.SetStopper(3, m_current);
            // A hidden monitor has nobody to press the button, so command 0 is sent on its own
            // when the status carries this button flag and needs no pop-up.
            if (GetDialogType() == LAYOUT_HIDDEN && !popup && (m_current->GetButtonInfo(nullptr) & STATUS_FLAG_BUTTON_B))
                SendControlCommand(m_channel->GetHandle(), 0, NetworkFlag(), 0, 0);
            CheckProtocolError();
        }
    } else {
        trace.Write("The previous status is continued.\n");
        // The refused status is merged into the one shown and then given back. With cmp at 0, the
        // remembered close and sound copies are not reset below, and the monitor is told that
        // nothing changed.
        m_current->MergeFrom(status);
        m_thread->ReleaseStatusObject(status);
        popup = IsPopupDue() ? 1 : 0;
        cmp = 0;
    }

    // 0 keeps the remembered copies, 1 drops them so the status may pop up and sound, and 2
    // replaces them with the current status so it counts as closed and sounded. Example: cmp is 1
    // but IsNewPopup says no, so the mode stays 0 and the old copies are merged instead.
    int resetMode = 0;
    if (cmp == 1) {
        if (!previous || m_current->IsNewPopup(previous.get())) {
            resetMode = 1;
        } else {
            if (m_closeStatus) m_closeStatus->MergeCommon(m_current);
            if (m_prevSoundStatus) m_prevSoundStatus->MergeCommon(m_current);
        }
    } else if (cmp == 2) {
        resetMode = 1;
    } else if (cmp == -1) {
        resetMode = 2;
    }
    if (resetMode) {
        m_closeStatus.reset();
        m_prevSoundStatus.reset();
        if (resetMode == 2) {
            m_closeStatus = CopyOf(m_current, "CloseStatus error");
            m_prevSoundStatus = CopyOf(m_current, "PrevStatus error");
        }
    }

    previous.reset();
    if (m_noPopupCloseStatus) m_noPopupCloseStatus->MergeCommon(m_current);
    // New against the last close, but not against the one closed with the no-pop-up rule: the
    // window will stay hidden, so the status is also marked as already sounded.
    if (GetDialogType() == LAYOUT_HIDDEN && m_current->IsNewPopup(m_closeStatus.get()) &&
        !m_current->IsNewPopup(m_noPopupCloseStatus.get()))
        m_prevSoundStatus = CopyOf(m_current, "PrevStatus error");

    UpdateDailyLimit(&m_notifiedBits);
    // Shows and sounds the status with the keep flag as it stands before the check below.
    Refresh();
    if (m_notice && m_notice->SetCode(error)) m_notice->Show();

    bool keep = m_monitor->ChkKeepMonitor(GetStatusClass(), popup != 0, PrintingState(), cmp == 0, m_window) != 0;
    UpdateDialogType(keep);
    // Each step from here on is guarded because UpdateDialogType may have ended the window.
    if (!m_ended) CheckAutoOrder(m_current, keep);
    if (!m_ended) RememberReply(popup, keep);
    if (!m_ended) UpdateQuietRepeats();
}

// Sends the next reply down the full path and has the thread pass on repeats again. Call it before
// a change that could give the same reply another result.
void CPwtDialog::ForgetReply() {
    m_repeatable = false;
    UpdateQuietRepeats();
}

// An unchanged reply need not reach the window when handling it would do nothing: the
// status shown stays, and the keep-monitor check would give the same answer without the
// spooler. Anything that may change that (a button, a command, a hand-over, a new layout
// or settings) forgets the reply first, and the next reply comes through.
void CPwtDialog::UpdateQuietRepeats() {
    const bool quiet = m_repeatable && !m_ended && m_thread && m_monitor && m_monitor->RepeatNeedsNoCheck(PrintingState());
    // The thread and the timer are touched only when the state flips. Without this, every call
    // while quiet would start the day timer afresh.
    if (quiet == m_quiet) return;
    m_quiet = quiet;
    if (m_thread) m_thread->SetQuietRepeats(quiet);
    if (!m_window) return;
    if (quiet) ::SetTimer(m_window, kDayTimer, MsUntilTomorrow(), nullptr);
    else ::KillTimer(m_window, kDayTimer);
}

bool CPwtDialog::SReplySnapshot::SameAs(const SReplySnapshot& other) const {
    // A negative hasReply equals nothing, not even itself. With 0 there are no reply bytes to
    // compare, so option, error and channel decide.
    return hasReply >= 0 && hasReply == other.hasReply && option == other.option && error == other.error &&
           channel == other.channel && (!hasReply || (reply == other.reply && supplies == other.supplies));
}

void CPwtDialog::TakeSnapshot(SReplySnapshot& out) {
    out.hasReply = m_thread->GetStoredStatus(&out.option, &out.error, &out.channel, &out.reply);
    // One colour of several may change while the reply stays.
    const std::vector<KxSupplyRecord> records = m_thread->GetStoredSupplies();
    // The records are kept as raw bytes, so that two snapshots can be compared with a plain ==.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(records.data());
    out.supplies.assign(bytes, bytes + records.size() * sizeof(KxSupplyRecord));
}

// A reply that equals the one behind the status shown, while no command, stopper or
// change of settings, layout or day is under way, would make the same status object and
// leave everything as it is. Only what is counted per status still happens.
bool CPwtDialog::IsRepeatedReply() {
    // Taken even if the answer will be no: RememberReply later stores this snapshot as the one
    // behind the status shown.
    TakeSnapshot(m_newReply);
    if (!m_repeatable || !m_current || m_controlState != CONTROL_IDLE || m_stopper.GetKind() != 0) return false;
    if (GetDialogType() != m_repeatType || !m_newReply.SameAs(m_shownReply)) return false;
    // The once-a-day rule lets the same condition pop up again on another day.
    return StatusEnvironment().Today() == m_repeatDay;
}

// The short path: the thread is not asked for a new status object and the view is not filled
// again. The monitor is told "unchanged" (1), but its keep answer can still change the layout or
// end the window. The quiet timer also uses this to bring up a pop-up that was held.
void CPwtDialog::OnRepeatedReply() {
    CTraceScope trace("CPwtDialog::OnRepeatedReply");
    const int popup = m_current->IsPopupNeeded(nullptr);
    const bool keep =
        m_monitor->ChkKeepMonitor(GetStatusClass(), popup != 0, PrintingState(), 1, m_window) != 0;
    UpdateDialogType(keep);
    if (m_ended) return;
    CheckAutoOrder(m_current, keep);
    // The next status decides its sound with the keep flag given now.
    if (keep != m_repeatKeep) ForgetReply();
}

void CPwtDialog::RememberReply(int popup, bool keep) {
    // Cleared first, so each early return below leaves the next reply to the full path.
    m_repeatable = false;
    if (!m_current || m_controlState != CONTROL_IDLE || m_stopper.GetKind() != 0) return;
    // Statuses that ask for something at every reply: an automatic command, the command
    // of a hidden monitor, a protocol error to report.
    int stopperKind = 0, code = 0;
    if (m_current->GetAutoCommand(&stopperKind) != 0 || stopperKind != 0) return;
    if (GetDialogType() == LAYOUT_HIDDEN && !popup && (m_current->GetButtonInfo(nullptr) & STATUS_FLAG_BUTTON_B)) return;
    if (m_current->GetProtocolError(&code)) return;
    if (m_notice && m_notice->SetCode(m_newReply.error)) return;
    // Swapping avoids copying the buffers; what lands in m_newReply is overwritten by the next
    // snapshot.
    std::swap(m_shownReply, m_newReply);
    m_repeatType = GetDialogType();
    m_repeatDay = StatusEnvironment().Today();
    m_repeatKeep = keep;
    m_repeatable = m_shownReply.hasReply >= 0;
}

void CPwtDialog::Refresh() {
    if (!m_current) return;
    m_view.ShowStatus(m_current);
    SetSoundStatus(m_current, m_monitor ? m_monitor->GetKeepFlag() : 0);
}

// Compares the low supplies with those already notified and writes to the registry only where the
// step asks for it. Without an item set to once a day nothing is done. The bits seen are handed
// back through the pointer even when nothing was written.
int CPwtDialog::UpdateDailyLimit(WORD* notifiedBits) {
    if (!notifiedBits || !m_current || !m_printer || !m_notifyCache.HasOnceADayItem(m_printer->settingsKey))
        return 0;
    SDailyStep step = DailyLimitStep(*notifiedBits, m_current->GetConsumablesLowBits());
    int written = 0;
    if (step.resetDate) written |= WriteNotifyValue(m_printer->settingsKey, PWT_VALUE_POPUP_DATE, 0);
    if (step.writeBits) written |= WriteNotifyValue(m_printer->settingsKey, PWT_VALUE_CONSUMABLE_BIT, step.bits);
    // The cache still holds the date and bits from before the write, so they must be dropped
    // before the next pop-up question.
    if (written) m_notifyCache.Forget();
    *notifiedBits = static_cast<WORD>(step.seen);
    return written;
}

// A hidden monitor whose pop-up is due while the user is quiet: every reply comes through
// (so the newest status is the one shown later) and a timer looks again; the sound waits
// with it. A window the user opened is never held (CMonitor::HoldsNotice).
bool CPwtDialog::NoticeHeld() {
    if (GetDialogType() != LAYOUT_HIDDEN || !m_monitor || !m_monitor->HoldsNotice()) return false;
    ForgetReply();
    // Setting a timer with the same ID replaces the running one, so repeated calls do not pile up
    // timers.
    if (m_window) ::SetTimer(m_window, kQuietTimer, kQuietCheckMs, nullptr);
    return true;
}

// Returns 1 if a sound was started. m_prevSoundStatus is what has been sounded already; while it
// compares as equal to the status, nothing plays again.
int CPwtDialog::SetSoundStatus(CStatusObject* status, int keep) {
    CTraceScope trace("CPwtDialog::SetSoundStatus()");
    if (!keep || !m_sound || !status) {
        // Without a monitor to keep, or without a player, the memory is cleared, so the same
        // status can sound once sounds are possible again.
        m_prevSoundStatus.reset();
        return 0;
    }
    // Leaves before m_prevSoundStatus is touched, so the sound is still due when the pop-up
    // finally shows.
    if (GetDialogType() == LAYOUT_HIDDEN && status->IsPopupNeeded(nullptr) && NoticeHeld()) return 0;
    int sound = 0;
    status->IsPopupNeeded(&sound);
    int cmp = status->Compare(m_prevSoundStatus.get());
    if (cmp == 1 || cmp == 2) {
        if (!status->IsNewPopup(m_prevSoundStatus.get())) return 0;
        int started = 0;
        if (sound) {
            trace.Write("PlaySound : WavID.%d\n", status->Record().sound);
            started = m_sound->Play(status->Record().sound) ? 1 : 0;
        }
        // Remembered even when the status has no sound or playing failed; otherwise each further
        // status would try again.
        m_prevSoundStatus = CopyOf(status, "PrevStatus error");
        return started;
    }
    if (cmp == -1) m_prevSoundStatus = CopyOf(status, "PrevStatus error");
    return 0;
}

void CPwtDialog::OnOK() {
    CTraceScope trace("IDOK");
    ForgetReply();
    // This copy is what IsPopupDue compares with, and so keeps the closed condition from popping
    // up again.
    m_closeStatus = CopyOf(m_current, "CloseStatus error");
    int kind = m_stopper.GetKind();
    // Kinds 2 and 3 come from the status itself and end when the user closes it. Kind 1 belongs to
    // a command under way and stays until its answer or the timeout.
    if (kind == 2 || kind == 3) m_stopper.CancelStopper();
    // Opening the details again may start the order program again for the same supplies.
    m_orderBitsDetail = 0;
    bool keep = m_monitor && m_monitor->GetKeepFlag();
    bool popupShown = GetDialogType() == LAYOUT_POPUP;
    // Stores today's date and the low supplies, which the once-a-day rule reads. This is done only
    // if the monitor stays or the pop-up was on screen.
    if (m_current && m_current->IsDailyLimitedPopupDue() && (keep || popupShown)) {
        WriteNotifyValue(m_printer->settingsKey, PWT_VALUE_POPUP_DATE, TodayNumber());
        WriteNotifyValue(m_printer->settingsKey, PWT_VALUE_CONSUMABLE_BIT, m_current->GetConsumablesLowBits());
        m_notifyCache.Forget();
    }
    if (m_current && m_current->IsKeepAtClose() && (keep || popupShown))
        m_noPopupCloseStatus = CopyOf(m_current, "CloseStatusForNoPopup error");
    if (keep) {
        // While a job still needs its monitor, OK only hides the window; it ends when nothing is
        // left to watch.
        m_view.ChangeDialogType(LAYOUT_HIDDEN);
        m_autoHide = 1;
    } else {
        EndDialog(IDOK);
    }
}

void CPwtDialog::EndDialog(int result) {
    CTraceScope trace("CPwtDialog::EndDialog");
    trace.Write("nResult : %d\n", result);
    if (m_ended) return;
    // Set before anything else, because the calls below can send messages that lead back here; a
    // second run would release everything twice.
    m_ended = true;
    ::ShowWindow(m_window, SW_HIDE);
    m_view.Release();
    if (m_monitor) m_monitor->CleanUp(m_window);
    if (m_table.IsValid()) {
        RemoveInstance(m_table.Get(), m_printer->printer, m_printer->port, m_printer->userName, INSTANCE_KIND_STATUS);
        m_table.Close();
    }
    if (m_sound) m_sound->StopAll();
    m_sound.reset();
    m_notice.reset();
    if (m_thread) {
        // The thread loses its window first, so it has nowhere to report a new status while it is
        // being stopped.
        m_thread->SetWindow(nullptr);
        m_thread->StopThread(0);
    }
    // The status goes back to the thread object, which must therefore outlive this window.
    ReleaseCurrent();
    ::EndDialog(m_window, result);
    ::PostQuitMessage(result);
}

void CPwtDialog::PlaceWindow(int type) {
    int w = 0, h = 0;
    RECT rc{};
    ::GetWindowRect(m_window, &rc);
    // When the view cannot give a size for the layout, the window's present size is used.
    if (!m_view.GetLayoutSize(type, &w, &h)) {
        w = rc.right - rc.left;
        h = rc.bottom - rc.top;
    }
    int cx = ::GetSystemMetrics(SM_CXFULLSCREEN);
    // SM_CYFULLSCREEN leaves out the caption of a maximised window; adding it gives the full
    // usable height.
    int cy = ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION);
    SPlacement at{};
    if (!m_popupPlacement) {
        at = DecidePlacement(w, h, cx, cy, false, 0, 0);
    } else {
        CRegistryKey key;
        // Without the settings key the window stays where it is.
        if (!key.Open(HKEY_CURRENT_USER, m_printer->settingsKey, false, KEY_ALL_ACCESS)) return;
        DWORD x = key.GetNumber("PopupPOSX", POSITION_NOT_SAVED);
        DWORD y = key.GetNumber("PopupPOSY", POSITION_NOT_SAVED);
        at = DecidePlacement(w, h, cx, cy, true, x, y);
        // Set when the placement decided on should replace the stored one, so that the next pop-up
        // starts from it.
        if (at.writeBack) {
            key.SetNumber("PopupPOSX", static_cast<DWORD>(at.x));
            key.SetNumber("PopupPOSY", static_cast<DWORD>(at.y));
        }
    }
    ::SetWindowPos(m_window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPwtDialog::SavePopupPosition() {
    // The moves made by PlaceWindow while the window is hidden are not saved, and neither are
    // those of a window the user opened for the details.
    if (!m_popupPlacement || !::IsWindowVisible(m_window) || !m_printer) return;
    RECT rc;
    if (!::GetWindowRect(m_window, &rc)) return;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, m_printer->settingsKey, false, KEY_ALL_ACCESS)) return;
    // A window partly off the left edge has a negative coordinate; -8 is stored as 0xFFFFFFF8.
    key.SetNumber("PopupPOSX", static_cast<DWORD>(rc.left));
    key.SetNumber("PopupPOSY", static_cast<DWORD>(rc.top));
}

// Another start of the program hands its request to this window. Request 1 resumes monitoring; any
// other opens the details or brings the window to the front.
void CPwtDialog::OnOpenRequest(const COPYDATASTRUCT* data) {
    CTraceScope trace("WM_COPYDATA");
    if (!data) return;
    CRequestPacket packet;
    // The packet comes from another process: one whose sizes do not add up is ignored.
    if (!packet.CopyFrom(data->lpData, data->cbData)) return;
    int request = RequestKind(packet.FirstRequest());
    ForgetReply();
    // The user asked for the window, so what was closed earlier no longer holds back a pop-up.
    m_closeStatus.reset();
    if (GetDialogType() == LAYOUT_HIDDEN) m_prevSoundStatus.reset();
    trace.Write("Request dialog : %d\n", request);
    if (request == 1) {
        m_monitor->ResumeMon(m_window);
        m_noPopupCloseStatus.reset();
    } else {
        switch (GetDialogType()) {
        case LAYOUT_HIDDEN:
            m_popupPlacement = m_autoHide = 0;
            PlaceWindow(LAYOUT_DETAIL);
            m_view.ChangeDialogType(LAYOUT_DETAIL);
            // The window now shows the details, which is one of the two occasions for an automatic
            // order.
            CheckAutoOrder(m_current, m_monitor->GetKeepFlag() != 0);
            break;
        case LAYOUT_POPUP:
            OnDetailButton();
            ::SetForegroundWindow(m_window);
            break;
        default:
            ::SetForegroundWindow(m_window);
            break;
        }
    }
    if (m_notice) {
        // Going through code 0 makes the notice forget that it was shown, so a printer that is
        // still refused is reported once more for this request.
        m_notice->SetCode(0);
        int error = 0;
        // Only the error code is wanted here; the object goes straight back to the thread.
        if (CStatusObject* newest = m_thread->GetStatusObject(&error)) m_thread->ReleaseStatusObject(newest);
        if (m_notice->SetCode(error)) ::PostMessageA(m_window, WM_STT_GET_STATUS, 0, 0);
    }
}

void CPwtDialog::OnDetailButton() {
    CTraceScope trace("IDC_DETAIL_BTN");
    ForgetReply();
    // From now on it counts as a window the user opened, not as a pop-up that may hide itself.
    m_autoHide = 0;
    if (GetDialogType() != LAYOUT_DETAIL) m_view.ChangeDialogType(LAYOUT_DETAIL);
}

void CPwtDialog::OnControlButton(UINT id) {
    CTraceScope trace("IDC_PRNCONTROL_BTN");
    ForgetReply();
    trace.Write("Control ID : %u\n", id);
    if (!m_channel || !m_current) return;
    CHostStatusSection& section = m_view.StatusSection();
    SControlAction action = ControlButtonAction(section.GetButtonRole(id), m_current->StatusFlags());
    if (!action.valid) return;
    // Disabled at once, so a second press cannot send the command twice.
    section.EnableButton(0, FALSE);
    int network = NetworkFlag();
    // Negative codes reset the printer instead of sending a control command. With -1 the buttons
    // come back right away; with the others the cancel button is enabled and the next status
    // counts as new.
    if (action.code < 0) {
        ResetPrinterEx(m_channel->GetHandle(), network);
        if (action.code == -1) {
            m_view.RestoreButtons(0);
        } else {
            section.EnableButtonRole(BUTTON_ROLE_CANCEL, TRUE);
            m_controlState = CONTROL_RESET_SENT;
        }
        return;
    }
    // The command may depend on the job now printing, so a new poll is asked for first;
    // OnStatusArrival sends the command if status and host still match.
    if (action.pending) {
        m_controlState = CONTROL_PENDING;
        m_pending = SPending{m_current->StatusNumber(), action.code, network, 1, action.dummyStatus};
        // The host name is kept beside m_pending because the status it comes from may be released
        // before the poll answers.
        m_pendingHost = m_current->JobHostName();
        m_thread->ControlThread(THREAD_CMD_POLL_NOW);
        return;
    }
    SendCmdAndDisplayDumSts(action.code, network, 0, action.dummyStatus);
    // The stopper now holds the status shown; without this the buttons of a status the
    // printer keeps reporting would stay disabled until another status came.
    if (!m_ended) BeginCommandWait();
}

void CPwtDialog::BeginCommandWait() {
    m_controlState = CONTROL_WAITING;
    // The tick lets an arriving status notice that the time is up, and the timer covers the case
    // in which none arrives. Whichever comes first ends the wait.
    m_commandTick = ::GetTickCount();
    if (m_window) ::SetTimer(m_window, kStopperTimer, kStopperTimeoutMs, nullptr);
}

void CPwtDialog::EndCommandWait(bool timedOut) {
    CTraceScope trace("CPwtDialog::EndCommandWait");
    // The timer is stopped even when no wait is on; the rest applies to a running wait only.
    if (m_window) ::KillTimer(m_window, kStopperTimer);
    if (m_controlState != CONTROL_WAITING) return;
    trace.Write(timedOut ? "No effect of the command within the wait.\n" : "The command's wait is over.\n");
    ForgetReply();
    m_stopper.CancelStopper();
    m_controlState = CONTROL_IDLE;
    // The buttons were disabled at the press; a status that did not change would never
    // give them back.
    m_view.StatusSection().RestoreButtons(0);
    // The printer ignored the command: the user must still be able to close the window,
    // even for a status that offers no OK.
    if (timedOut && m_window) ::SendMessageA(m_window, WM_ENABLE_CLOSEBUTTON, 1, 0);
}

int CPwtDialog::SendCmdAndDisplayDumSts(int code, int network, int byJob, int dummyStatus) {
    CTraceScope trace("SendCmdAndDisplayDumSts");
    ForgetReply();
    trace.Write("Control Code : %d\n", code);
    if (m_channel) SendControlCommand(m_channel->GetHandle(), static_cast<BYTE>(code), network, kControlKind, byJob);
    m_thread->ControlThread(THREAD_CMD_RESTART_WAIT);
    MSG msg;
    if (::PeekMessageA(&msg, m_window, WM_STT_GET_STATUS, WM_STT_GET_STATUS, PM_REMOVE))
        trace.Write("Remove status message.\n");
    // Kind 1 holds the status shown until the command's answer is recognised or the wait runs out.
    m_stopper.SetStopper(1, m_current);
    if (!m_current || (m_current->StatusFlags() & STATUS_FLAG_NO_DUMMY)) return 0;
    CStatusInfo info;
    if (info.ChangeStatusInfo(m_current, dummyStatus)) {
        Refresh();
        bool keep = m_monitor->ChkKeepMonitor(GetStatusClass(), 0, PrintingState(), 0, m_window) != 0;
        UpdateDialogType(keep);
        if (!m_ended) CheckAutoOrder(m_current, keep);
    }
    return 1;
}

// Hands the printer, driver and model to the order program through a temporary option file. CO
// marks a start by the user, COP an automatic one; exactly one of them is 1.
void CPwtDialog::StartOrderProgram(const char* printer, const char* driver, bool automatic) {
    if (!HasOrderKey(driver) || !m_printer->orderProgram[0]) return;
    CCommandLine options(CommandLineDialect::Order);
    options.SetPrinterName(printer);
    options.SetDriverName(driver);
    options.SetModelName(m_printer->model);
    options.CO = automatic ? 0 : 1;
    options.COP = automatic ? 1 : 0;
    if (!options.SaveToTempFile()) return;
    char path[MAX_PATH * 2];
    options.OptionFilePath(path, sizeof path);
    char parameters[MAX_PATH * 2 + 16];
    // The path takes up to 519 characters and /F with its space and quotes adds 5, so with the
    // terminator 525 of the 536 bytes are used.
    std::snprintf(parameters, sizeof parameters, "/F \"%s\"", path);
    HINSTANCE started = ::ShellExecuteA(nullptr, "open", m_printer->orderProgram, parameters, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32. The file is deleted here only on
    // failure; after a successful start the program still has to read it.
    if (reinterpret_cast<INT_PTR>(started) <= 32) ::DeleteFileA(path);
}

// Starts the order program once for each new set of low supplies, remembered separately for the
// monitor and for the detail window. Example: bits 1 with keep set starts it; the next status with
// bits 1 does not; opening the details with bits 1 starts it once more.
void CPwtDialog::CheckAutoOrder(CStatusObject* status, bool keep) {
    if (!status) return;
    WORD bits = static_cast<WORD>(status->GetConsumablesLowBits());
    // Nothing is low any more, so the same supply running low later counts as new.
    if (bits == 0) {
        m_orderBitsMonitor = m_orderBitsDetail = 0;
        return;
    }
    bool due = false;
    if (bits != m_orderBitsMonitor && keep) {
        m_orderBitsMonitor = bits;
        due = true;
    }
    if (bits != m_orderBitsDetail && GetDialogType() == LAYOUT_DETAIL) {
        m_orderBitsDetail = bits;
        due = true;
    }
    // If both occasions apply in one call, the program is still started only once.
    if (due) StartOrderProgram(m_printer->printer, m_printer->driver, true);
}

int CPwtDialog::IsTargetCommandResponce(const BYTE* data, int length) {
    CTraceScope trace("CPwtDialog::IsTargetCommandResponce");
    if (!data || length <= 0 || !m_channel) return 0;
    return CheckCommandResponse(data, length, m_channel->GetChannelNumber(), trace);
}

void CPwtDialog::OnCommandData(LPARAM handle) {
    CTraceScope trace("WM_KXAPI_READ");
    // Data for a handle other than our own channel's is left alone.
    if (!m_channel || !m_channel->IsOpen() || handle != m_channel->GetHandle()) return;
    trace.Write("Data is received by command channel.\n");
    BYTE* data = nullptr;
    int length = 0;
    int read = ReadCommandData(m_channel->GetHandle(), &data, &length);
    if (read <= 0) {
        // Nothing could be read, so the pending receive is given up.
        m_channel->ReceiveCancel();
    } else if (read == 1 && data) {
        // An SNMP answer carries the printer's community in the clear; it is a credential
        // and stays out of the trace (the recognition below traces the parts it reads).
        if (NetworkFlag())
            trace.Write("SNMP answer of %d bytes\n", length);
        else
            trace.Dump(data, static_cast<size_t>(length));
        // A recognised answer releases the hold on the status shown. The wait itself ends with the
        // next full status, which finds the stopper at kind 0 and gives the buttons back.
        if (m_stopper.GetKind() == 1 && m_current && m_current->Block().detailB == 0 &&
            IsTargetCommandResponce(data, length))
            m_stopper.CancelStopper();
    }
    // The buffer belongs to this method whatever the result was, so it is freed outside the
    // branches.
    if (data) ::LocalFree(data);
}

void CPwtDialog::CheckProtocolError() {
    CTraceScope trace("CPwtDialog::CheckProtocolError()");
    if (!m_channel || !m_channel->IsOpen() || !m_current) return;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kProtocolKey, true, KEY_ALL_ACCESS)) return;
    int code = 0;
    if (!m_current->GetProtocolError(&code)) return;
    // From code 0x10 up, command 1 is sent to the printer as well; lower codes are just recorded.
    if (code >= 0x10) SendControlCommand(m_channel->GetHandle(), 1, NetworkFlag(), 0, 0);
    CText text;
    m_current->GetProtocolErrorText(text);
    key.SetText(PrinterOrPort(m_printer), text);
}

void CPwtDialog::ShowProtocolError() {
    CTraceScope trace("IDC_SRVERR");
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kProtocolKey, false, KEY_READ)) return;
    char text[512] = "";
    key.GetText(PrinterOrPort(m_printer), "", text, sizeof text);
    // With no text stored for this printer, no box appears.
    if (text[0]) ::MessageBoxA(m_window, text, "Protocol Error Information", MB_ICONINFORMATION);
}

bool CPwtDialog::OnMove(int, int) {
    SavePopupPosition();
    return false;
}

bool CPwtDialog::OnClose() {
    CTraceScope trace("WM_CLOSE");
    UINT state = ::GetMenuState(::GetSystemMenu(m_window, FALSE), SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState gives -1 when the menu has no Close item, which counts as allowed. A greyed
    // item means the status may not be closed now, and the message is then swallowed.
    if (state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED))) OnOK();
    return false;
}

bool CPwtDialog::OnDrawItem(UINT id, const DRAWITEMSTRUCT* item) {
    m_view.DrawItem(id, item);
    return true;
}

bool CPwtDialog::OnCopyData(HWND, const COPYDATASTRUCT* data) {
    OnOpenRequest(data);
    return true;
}

bool CPwtDialog::OnCommand(UINT id, UINT, HWND) {
    switch (id) {
    case IDOK:
        OnOK();
        break;
    case IDC_SRVERR:
        ShowProtocolError();
        break;
    case IDC_ORDER_BTN:
        // A press starts the program whatever the supply bits say and leaves the memory of
        // automatic orders unchanged.
        StartOrderProgram(m_printer->printer, m_printer->driver, false);
        break;
    case IDC_DETAIL_BTN:
        OnDetailButton();
        break;
    case IDC_PRNCONTROL_BTN_C:
    case IDC_PRNCONTROL_BTN_B:
    case IDC_PRNCONTROL_BTN_A:
        OnControlButton(id);
        break;
    default:
        break;
    }
    return true;
}

bool CPwtDialog::OnSysCommand(UINT command, LPARAM) {
    // Windows uses the low four bits of a system command itself, so they are masked off before the
    // comparison.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutBox about(m_printer, m_window);
        about.SetModule(GetModule());
        about.Run();
    }
    return false;
}

bool CPwtDialog::OnTimer(UINT_PTR id) {
    if (id == kStopperTimer) {
        EndCommandWait(true);
        return false;
    }
    if (id == kDayTimer) {
        // The next reply comes through, and the repeat check sees the new day.
        ForgetReply();
        return false;
    }
    if (id == kQuietTimer) {
        // Still quiet: the timer keeps running and asks again after 2 seconds.
        if (m_monitor && m_monitor->HoldsNotice()) return false;
        ::KillTimer(m_window, kQuietTimer);
        // The user is back: the newest status pops up (with its sound) if it still does.
        if (!m_current) return false;
        // Refresh plays the sound that was held, and it has to come first: OnRepeatedReply then
        // shows the pop-up, after which the window is no longer hidden.
        Refresh();
        if (!m_ended) OnRepeatedReply();
        return false;
    }
    CTraceScope trace("WM_TIMER");
    // Other timer IDs come here. The monitor's timeout ends the window only while it is hidden, so
    // one the user is reading stays open.
    if (m_monitor && m_monitor->ChkTimeout(m_window, GetStatusClass(), PrintingState()) == 1 &&
        GetDialogType() == LAYOUT_HIDDEN)
        EndDialog(1);
    return false;
}

bool CPwtDialog::OnShowWindow(bool shown, UINT) {
    if (shown) m_view.ResumeBlinking();
    return false;
}

// Only on systems with per-monitor DPI: the window takes the place the system suggests,
// and the view its new pixel figures and art.
bool CPwtDialog::OnDpiChanged(int dpi, const RECT* suggested) {
    if (suggested)
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    m_view.ChangeDpi(dpi);
    return false;
}

bool CPwtDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMECHANGE:
        // The day may have turned without the day timer.
        ForgetReply();
        return false;
    case WM_QUERYNEWPALETTE:
        ::InvalidateRect(m_window, nullptr, TRUE);
        return true;
    case WM_KXAPI_READ:
        OnCommandData(lParam);
        return true;
    case WM_STT_GET_MODELID: {
        CTraceScope trace("WM_STT_GET_MODELID");
        return true;
    }
    case WM_STT_GET_STATUS:
        OnStatusArrival();
        return true;
    case WM_ENABLE_CLOSEBUTTON: {
        CTraceScope trace("WM_ENABLE_CLOSEBUTTON");
        ::EnableMenuItem(::GetSystemMenu(m_window, FALSE), SC_CLOSE, MF_BYCOMMAND | (wParam ? MF_ENABLED : MF_GRAYED));
        return true;
    }
    default:
        // The test for 0 keeps an ordinary WM_NULL from closing the window if no uninstall message
        // is available.
        if (message != 0 && message == UninstallCloseMessage()) {
            CTraceScope trace("UninstallClose");
            // Goes straight to EndDialog: OnOK would merely hide the window while a job is being
            // watched.
            EndDialog(IDOK);
            // Tells the uninstall that no WM_CLOSE is needed.
            ::SetWindowLongPtrA(m_window, DWLP_MSGRESULT, 1);
            return true;
        }
        return false;
    }
}
