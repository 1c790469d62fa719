// CDialogView: lays out and fills the status window. The dialog template holds both
// sections one above the other; the view shows the sections a layout type asks for,
// stacks them from the top and sizes the window to them.
#pragma once
#include <windows.h>

#include <vector>

#include "kxapi/KxApiTypes.h"
#include "window/ConsumablesSection.h"
#include "window/DialogRules.h"
#include "window/StatusSection.h"

class CStatusObject;

// Takes what the sections show from a status object (texts in the given module), with
// the supply records the printer sent with it, if any.
void MakeViewStatus(CStatusObject& status, HMODULE module, SViewStatus* out,
                    const std::vector<KxSupplyRecord>& supplies = {});

// Layout types of the status window.

class CDialogView {
public:
    CDialogView();
    ~CDialogView();
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // Stops at the first section that fails (the window goes on without the rest): 0.
    BOOL Init(HWND window, HMODULE module, const SViewSettings& settings);
    void Release();
    int GetDialogType() const { return m_type; }
    // Returns the previous type; the current type does nothing.
    int ChangeDialogType(int type);
    // type 0: the current type.
    BOOL GetLayoutSize(int type, int* width, int* height) const;
    void ShowStatus(const SViewStatus& status);
    void ShowStatus(CStatusObject* status);
    // The supply records of the newest status, shown with every status from now on.
    void SetSupplyRecords(std::vector<KxSupplyRecord> records) { m_supplyRecords = std::move(records); }
    void DrawItem(UINT id, const DRAWITEMSTRUCT* item);
    void RestoreButtons(UINT id);
    // The window now shows on a screen of this DPI (WM_DPICHANGED).
    void ChangeDpi(int dpi);
    // The window shows again: what blinks and stopped itself while hidden starts again.
    void ResumeBlinking() {
        m_status.ResumeBlinking();
        m_consumables.ResumeBlinking();
    }

    CHostStatusSection& StatusSection() { return m_status; }
    CConsumablesSection& ConsumablesSection() { return m_consumables; }

private:
    struct SEntry {
        CViewSection* section;
        unsigned mask;  // bit n: shown in layout type n
    };
    void Relayout(bool activate);
    void ShowSections(int type);

    CHostStatusSection m_status;
    CConsumablesSection m_consumables;
    SEntry m_sections[2];
    HWND m_window = nullptr;
    HMODULE m_module = nullptr;
    int m_type = LAYOUT_NONE;
    HMODULE m_richEdit = nullptr;
    int m_lastStatusNumber = 0;
    int m_dpi = 0;
    std::vector<KxSupplyRecord> m_supplyRecords;
};
