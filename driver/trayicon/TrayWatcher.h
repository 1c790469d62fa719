// A printer's watcher inside the status icon program: the monitor's own polling thread
// and status analysis for one printer, whose thread posts to a window of the program's
// main thread. Every watcher of the program polls on a thread of its own; the
// communication library locks each channel on its own, so a printer that stopped
// answering holds only its own thread. It never sends a printer command.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PrinterInfo.h"

class CSoundPlayer;
class CStatusObject;
class CStatusThread;

// What the printer's icon shows, as its watcher read it last.
struct TrayReport {
    int number = 0;   // status number (record code or option code)
    int state = 0;    // TrayState
    int balloon = 0;  // 1: a new condition the user's choices ask to be told of
    bool soundOn = false;  // the user asked for sounds with the notices
    int sound = 0;         // the status's sound
    std::string message;  // the status message in the printer's language, one line
};

class CTrayWatcher {
public:
    CTrayWatcher();
    // Stops the polling thread and waits for it: at most the library's call limit.
    ~CTrayWatcher();
    CTrayWatcher(const CTrayWatcher&) = delete;
    CTrayWatcher& operator=(const CTrayWatcher&) = delete;

    // The printer's record from the spooler and its driver key; false when it lacks one.
    bool Setup(const std::string& printer);
    const CPrinterInfo& Info() const { return m_info; }

    // Starts polling; the thread posts WM_STT_GET_STATUS to `window`. False with a
    // no-connection report when the library cannot be used.
    bool Start(HWND window, TrayReport* failure);
    // Asks the thread to end without waiting, so that several end side by side.
    void AskToStop();
    // Joins the thread (after AskToStop, or at once).
    void Stop();

    // After WM_STT_GET_STATUS: true and the report when what the icon shows changed, or
    // a new condition asks for a balloon.
    bool Read(TrayReport* out);

    // Plays a sound of the printer's model, as its monitor would; true if it started.
    bool PlaySound(int waveId);

private:
    // What a status was built from: the same bytes make the same icon, tooltip and (no)
    // balloon.
    struct Stored {
        int option = -1, code = 0, has = 0;
        unsigned channel = 0;
        std::vector<uint8_t> reply;
        std::vector<uint8_t> supplies;  // the supply records' bytes
        bool operator==(const Stored& o) const {
            return option == o.option && code == o.code && has == o.has && channel == o.channel && reply == o.reply &&
                   supplies == o.supplies;
        }
    };

    CPrinterInfo m_info;
    std::unique_ptr<CStatusThread> m_thread;
    std::unique_ptr<CStatusObject> m_previous;
    std::unique_ptr<CSoundPlayer> m_sound;
    bool m_soundTried = false;
    Stored m_last;
    TrayReport m_reported;
    bool m_hasReported = false;
    bool m_restarted = false;
};
