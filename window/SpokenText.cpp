/*
 * Fills a loaded template character by character and stores the result as a control's window text
 * when it differs from the text already there.
 */
#include "window/SpokenText.h"

#include "foundation/Text.h"

std::string FillSpokenTemplate(const char* format, const char* text, int number, const char* second) {
    std::string out;
    int strings = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // The count advances only when second is given: the first "%s" takes text, later ones
            // take second, and a null text adds nothing.
            const char* value = second && strings++ > 0 ? second : text;
            out += value ? value : "";
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(number);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void SetSpokenText(HWND control, HMODULE module, UINT templateId, const char* text, int number) {
    if (!control) return;
    CText format;
    // Without the template the control keeps its present text.
    if (!format.LoadFromResource(templateId, module)) return;
    std::string spoken = FillSpokenTemplate(format, text, number);
    char current[512] = "";
    ::DefWindowProcA(control, WM_GETTEXT, sizeof current, reinterpret_cast<LPARAM>(current));
    if (spoken == current) return;
    ::DefWindowProcA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(spoken.c_str()));
}
