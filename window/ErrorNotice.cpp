#include "window/ErrorNotice.h"

#include "foundation/Text.h"
#include "resources/pwtres.h"
#include "ui/ModelessDialog.h"

bool CErrorNotice::SetCode(int code) {
    if (code != m_code) m_shown = false;
    m_code = code;
    return code == COMM_ACCESS_DENIED;
}

void CErrorNotice::Show(HWND owner) {
    if (owner) m_owner = owner;
    if (m_shown || m_code != COMM_ACCESS_DENIED) return;
    m_shown = true;
    HMODULE module = m_module ? m_module : LanguageModule();
    CText text, caption;
    if (!text.LoadFromResource(IDS_COMM_DENIED, module) || m_inBox) return;
    caption.LoadFromResource(IDS_CAPTION, module);
    // The box runs a loop of its own, in which the next status may ask for it again.
    m_inBox = true;
    ::MessageBoxA(m_owner, text, caption, MB_OK);
    m_inBox = false;
}
