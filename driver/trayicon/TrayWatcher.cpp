#include <windows.h>

#include "driver/trayicon/TrayWatcher.h"

#include <utility>

#include "comm/KxApiBinding.h"
#include "comm/StatusThread.h"
#include "driver/trayicon/TrayState.h"
#include "driver/trayicon/TrayText.h"
#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "resources/pwtres.h"
#include "status/DecodedStatusOf.h"
#include "status/DecodedSupplies.h"
#include "status/NotifyItems.h"
#include "status/StatusObject.h"
#include "window/SoundPlayer.h"

CTrayWatcher::CTrayWatcher() = default;

CTrayWatcher::~CTrayWatcher() { Stop(); }

bool CTrayWatcher::Setup(const std::string& printer) {
    CCommandLine cl;
    cl.SetPrinterName(printer.c_str());
    cl.FillFromSpooler();
    cl.ModelFromDriverKey();
    if (!m_info.Setup(::GetModuleHandleA(nullptr), cl.printer, cl.driver, cl.port, cl.model)) return false;
    // The notification choices are read from the printer's settings key, as the monitor does.
    FindMonitoredPrinter(PWT_KEY_QRLTARGET, m_info.printer, m_info.settingsKey);
    return true;
}

bool CTrayWatcher::Start(HWND window, TrayReport* failure) {
    // Started again, the icon keeps what it shows until the printer answers.
    m_restarted = m_hasReported;
    // The program's texts stay its own: several printers' modules are loaded side by side.
    m_info.LoadResourceModule(false);
    // The player may hold the language module loaded before.
    m_sound.reset();
    m_soundTried = false;
    // A printer watched again is asked for its channels afresh: it may have been set up
    // anew since, while the library stayed loaded for the others.
    KxApi().ForgetChannelList(KX_KIND_PRINTER, m_info.printer);
    m_thread.reset(new (std::nothrow) CStatusThread());
    if (m_thread) {
        // The library is loaded for the first printer from its driver's path.
        CPrinterInfoScope scope(&m_info);
        m_thread->SetWindow(window);
        // The same reply makes the same icon (Read compares what it was built from), so an
        // unchanged printer need not wake this program's thread at every poll.
        m_thread->SetQuietRepeats(true);
        if (m_thread->Initialize(&m_info)) return true;
    }
    m_thread.reset();
    TrayReport r;
    r.number = OPTION_COMM_FAILURE;
    r.state = TRAY_NO_CONNECTION;
    m_reported = r;
    m_hasReported = true;
    if (failure) *failure = r;
    return false;
}

void CTrayWatcher::AskToStop() {
    if (!m_thread) return;
    m_thread->SetWindow(nullptr);
    m_thread->StopThread(0);
}

void CTrayWatcher::Stop() {
    if (!m_thread) return;
    m_thread->SetWindow(nullptr);
    m_thread->StopThread(1);
    m_thread.reset();
}

bool CTrayWatcher::Read(TrayReport* out) {
    if (!m_thread || !out) return false;
    Stored now;
    now.has = m_thread->GetStoredStatus(&now.option, &now.code, &now.channel, &now.reply);
    // A supply that changes while the reply stays (one colour of several) is news too.
    const std::vector<KxSupplyRecord> stored = m_thread->GetStoredSupplies();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    now.supplies.assign(bytes, bytes + stored.size() * sizeof(KxSupplyRecord));
    if (now == m_last) return false;
    m_last = std::move(now);
    // The decoding reads this printer's settings key, notification choices and channel
    // capabilities.
    CPrinterInfoScope scope(&m_info);
    int error = 0;
    std::vector<KxSupplyRecord> records;
    CStatusObject* status = m_thread->GetStatusObject(&error, &records);
    if (!status) return false;
    TrayReport r;
    r.number = status->StatusNumber();
    if (r.number == OPTION_NO_STATUS && m_restarted) {
        m_thread->ReleaseStatusObject(status);
        return false;
    }
    m_restarted = false;
    // The one decoded status every face reads: the icon's state and tooltip agree with
    // the window and the support tool.
    const StringLoader load = ModuleStringLoader(m_info.resourceModule);
    SDecodedStatus decoded = DecodeStatus(*status, load);
    // A printer that lists its supplies: the tooltip names the one that is low or empty.
    TakeSupplyList(decoded, records, load);
    r.state = TrayStateOf(decoded);
    r.message = TrayMessage(decoded, load(IDS_TRAY_RUNNING_LOW));
    int sound = 0;
    status->IsPopupNeeded(&sound);
    r.soundOn = sound != 0;
    r.sound = status->Record().sound;
    // Told once per condition, for what the user asked to be told of.
    if (r.state == TRAY_WARNING || r.state == TRAY_ERROR || r.state == TRAY_NO_CONNECTION)
        r.balloon = status->IsNewPopup(m_previous.get()) == 1 ? 1 : 0;
    if (r.number != OPTION_NO_STATUS) m_previous.reset(new CStatusObject(*status));
    m_thread->ReleaseStatusObject(status);
    const bool same = m_hasReported && m_reported.number == r.number && m_reported.state == r.state &&
                      m_reported.message == r.message;
    if (same && !r.balloon) return false;
    m_reported = r;
    m_hasReported = true;
    *out = r;
    return true;
}

bool CTrayWatcher::PlaySound(int waveId) {
    if (!m_soundTried) {
        m_soundTried = true;
        // The player finds the language module through the printer in scope.
        CPrinterInfoScope scope(&m_info);
        m_sound.reset(new (std::nothrow) CSoundPlayer(m_info.model));
        if (m_sound && !m_sound->IsEnabled()) m_sound.reset();
    }
    return m_sound && m_sound->Play(waveId);
}
