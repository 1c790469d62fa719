/*
 * Delivers the composed status texts in the forms callers take: cut to fit a char buffer, or as a
 * CText. The entry points that need module strings wrap the module in a loader and hand it to the
 * composing functions, which do no resource access themselves. Nothing here keeps state between
 * calls.
 */
#include <windows.h>

#include "status/StatusTexts.h"

#include <cstdio>
#include <cstring>

#include "foundation/Text.h"

namespace {

void CopyOut(const std::string& text, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    std::snprintf(buffer, static_cast<size_t>(capacity), "%s", text.c_str());
}

}  // namespace

StringLoader ModuleStringLoader(HINSTANCE__* module) {
    // The lambda holds the bare module handle, so the module has to stay loaded while the loader
    // is in use.
    return [module](unsigned id) {
        CText text;
        if (!text.LoadFromResource(id, module)) return std::string();
        return std::string(text.c_str(), static_cast<size_t>(text.Length()));
    };
}

CText DigitText(int number, int digits, HINSTANCE__* module) {
    return CText(DigitTextWith(ModuleStringLoader(module), number, digits).c_str());
}

void CStatusObject::GetMessage(HINSTANCE__* module, char* buffer, int capacity) const {
    const std::string message = ComposeMessage(*this, ModuleStringLoader(module));
    // When the message does not load the buffer is not touched, so a caller still finds its former
    // content there.
    if (!message.empty()) CopyOut(message, buffer, capacity);
}

int CStatusObject::GetDetailText(HINSTANCE__* module, char* buffer, int capacity) const {
    const std::string detail = ComposeDetailText(*this, ModuleStringLoader(module));
    if (detail.empty()) return 0;
    CopyOut(detail, buffer, capacity);
    // Counts what landed in the buffer, not the whole text: a detail of 10 characters in a buffer
    // of 4 gives 3.
    return buffer && capacity > 0 ? static_cast<int>(std::strlen(buffer)) : 0;
}

void CStatusObject::GetProtocolErrorText(CText& out) const {
    CText text;
    text.LoadFromResource(1700);
    CText code;
    code.FormatText(" %02Xh", m_block.protocolError);
    out = text + code;
}

int CStatusObject::GetStatusText(CText& out) const {
    const std::string host = JobHostName();
    if (host.empty()) return 0;
    out = CText(host.c_str(), static_cast<int>(host.size()));
    return 1;
}
