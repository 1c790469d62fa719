// The status section (message, detail text, printer picture, status icon, OK and the
// detail button) and the host status section on top of it, which adds the job's computer
// and the printer control buttons.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/Text.h"
#include "ui/Gdi.h"
#include "ui/ArrowButton.h"
#include "ui/IconControl.h"
#include "ui/ReadOnlyRichEdit.h"
#include "window/PrinterPicture.h"
#include "window/ViewSection.h"

class CStatusSection : public CViewSection {
public:
    CStatusSection() = default;
    ~CStatusSection() override;

    BOOL Init(HWND window, HMODULE module, const SViewSettings& settings) override;
    void Release() override;
    BOOL Enable(BOOL flag) override;
    BOOL Show(BOOL flag) override;
    BOOL SetDefaultFocus() override;
    void GetSize(int* width, int* height) override;
    void Move(int x, int y) override;
    void Update(const SViewStatus& status) override;
    void DrawItem(UINT id, const DRAWITEMSTRUCT* item) override;
    void ChangeDpi(int newDpi, int oldDpi) override;

    // The detail button belongs to the pop-up layout only.
    void ShowDetailButton(bool wanted);
    bool IsDetailButtonWanted() const { return m_detailWanted; }

    HFONT MessageFont() const { return m_messageFont.Get(); }
    const CPrinterPicture& Picture() const { return m_picture; }
    const CIconControl& StatusIcon() const { return m_icon; }
    void ResumeBlinking() {
        m_picture.Resume();
        m_icon.Resume();
    }

protected:
    // 12 points at the DPI given (0: the screen's LOGPIXELSY).
    HFONT CreateMessageFont(HWND control, int dpi = 0) const;
    void ApplyDpi();

    CReadOnlyRichEdit m_detail;
    CPrinterPicture m_picture;
    CIconControl m_icon;
    CArrowButton m_detailButton;
    CFont m_messageFont;
    std::string m_lastDetail;
    bool m_haveDetail = false;
    std::string m_lastMessage;
    bool m_haveMessage = false;
    int m_lastStatusNumber = 0;
    bool m_haveKeys = false;
    unsigned m_iconKey = 0;
    unsigned m_overlayKey = 0;
    bool m_detailWanted = false;
    int m_dpi = 96;
};

class CHostStatusSection : public CStatusSection {
public:
    BOOL Init(HWND window, HMODULE module, const SViewSettings& settings) override;
    BOOL Enable(BOOL flag) override;
    BOOL Show(BOOL flag) override;
    BOOL SetDefaultFocus() override;
    void Move(int x, int y) override;
    void Update(const SViewStatus& status) override;

    // 1 button A, 2 button B, 3 the status's own Cancel, 4 a Cancel the window added, 0 none.
    int GetButtonRole(UINT id) const;
    // id 0: the first control button by flag, the two others disabled.
    void EnableButton(UINT id, BOOL flag);
    void EnableButtonRole(int role, BOOL flag);
    // id 0: every button back to what the status offers.
    void RestoreButtons(UINT id);

    unsigned OfferedFlags() const { return m_offered; }
    unsigned EnabledFlags() const { return m_enabledFlags; }
    HWND DefaultButton() const { return m_default; }

private:
    HWND ButtonFor(unsigned bit) const;
    unsigned BitFor(HWND button) const;
    void ApplyButtonBits(bool show, unsigned showBits, bool enable, unsigned enableBits);

    unsigned m_offered = 0;
    unsigned m_enabledFlags = 0;
    bool m_haveOffered = false;
    HWND m_default = nullptr;
    HWND m_buttonA = nullptr;
    HWND m_buttonB = nullptr;
    HWND m_buttonC = nullptr;
    HWND m_label = nullptr;
    CText m_labelTemplate;
    std::string m_lastJobHost;
    bool m_haveLabel = false;
    bool m_nativeCancel = false;
};
