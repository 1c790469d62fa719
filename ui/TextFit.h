// Fitting label texts to their controls with "...", and reading a window's text whole.
#pragma once
#include <windows.h>

#include "foundation/Text.h"
#include "ui/TextFitCore.h"

// Cuts `text` so that it fits the control's client width in `font`; 1 if it was cut.
// A text that cannot be measured, or of which not one character fits, stays whole (0).
int FitTextToWidth(HWND control, HFONT font, CText& text);

// Fits the first line of a multi-line message in `buffer` (capacity bytes) to the status
// message control in its font; the following lines stay whole. 1 if the buffer changed.
int FitFirstLine(HWND control, HFONT font, char* buffer, size_t capacity);

// Cuts the control's own text in its own font to its client width less `inset`, by the
// rule given (the status window's labels and a button's caption differ); 1 if cut.
int FitControlText(HWND control, int inset, const STextFitRule& rule);

// The window's text of any length; an empty text gives an empty string.
void GetWindowTextString(HWND window, CText& text);
