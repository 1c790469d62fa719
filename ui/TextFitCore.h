// Cutting a label with "..." so that it fits its control: the decision, given a way to
// measure text, without Win32 (the measuring lives in TextFit.cpp).
#pragma once
#include <functional>
#include <string>

// Width of a text in pixels; false when it cannot be measured.
using TextMeasure = std::function<bool(const char* text, int length, int* width)>;
// Start of the character before `end` (so double-byte characters stay whole).
using CharBefore = std::function<int(const char* text, int end)>;
using IsLeadByte = std::function<bool(unsigned char c)>;

// Where the controls differ: the status window's labels must be narrower than their
// control and stay whole when no character can be kept; a button caption may be exactly
// as wide and shows "..." alone when nothing else fits.
struct STextFitRule {
    bool fitsAtWidth;
    bool ellipsisWhenNothingFits;
};
const STextFitRule kLabelFit = {false, false};
const STextFitRule kCaptionFit = {true, true};

// 1 and `text` replaced by the cut text with "..." when it had to be cut; 0 and `text`
// unchanged when it fits, when it cannot be measured, or (by the rule) when no character
// can be kept. Without `before` a character is one byte.
int FitTextCore(std::string& text, int width, const TextMeasure& measure, const CharBefore& before = nullptr,
                const STextFitRule& rule = kLabelFit);

// The start of the character before `end`, found by walking from the start of the text:
// the trail byte of a double-byte character may look like anything.
CharBefore CharBeforeByLeadBytes(const IsLeadByte& lead);

// A caption fitted by the caption rule, measured whole by `measure`.
using TextWidth = std::function<int(const std::string& text)>;
std::string FitText(const std::string& caption, int width, const TextWidth& measure, const IsLeadByte& lead);

// A multi-line message shows its first line cut to the control; the rest stays whole.
// `fitLine` cuts a line in place and returns 1 when it did. Returns 1 if the text changed.
int FitFirstLineCore(std::string& text, const std::function<int(std::string&)>& fitLine);
