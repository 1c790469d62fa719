// Shortening a caption to a width with a trailing "...", measured by the caller (the
// control's font). Pure: the measure and the lead-byte test come in as functions.
#pragma once
#include <functional>
#include <string>

using TextWidth = std::function<int(const std::string& text)>;
using IsLeadByte = std::function<bool(unsigned char c)>;

// The caption unchanged when it fits; otherwise the longest head that fits with "..."
// appended, dropping whole double-byte characters, or just "..." when nothing fits.
std::string FitText(const std::string& caption, int width, const TextWidth& measure, const IsLeadByte& lead);
