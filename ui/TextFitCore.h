// Cutting a label with "..." so that it fits its control: the decision, given a way to
// measure text, without Win32 (the measuring lives in TextFit.cpp).
#pragma once
#include <functional>
#include <string>

// Width of a text in pixels; false when it cannot be measured.
using TextMeasure = std::function<bool(const char* text, int length, int* width)>;
// Start of the character before `end` (so double-byte characters stay whole).
using CharBefore = std::function<int(const char* text, int end)>;

// 1 and `text` replaced by the cut text with "..." when it had to be cut; 0 and `text`
// unchanged when it fits (its width is below `width`), when it cannot be measured, or when
// no character can be kept.
int FitTextCore(std::string& text, int width, const TextMeasure& measure, const CharBefore& before = nullptr);

// A multi-line message shows its first line cut to the control; the rest stays whole.
// `fitLine` cuts a line in place and returns 1 when it did. Returns 1 if the text changed.
int FitFirstLineCore(std::string& text, const std::function<int(std::string&)>& fitLine);
