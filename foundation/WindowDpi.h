// The DPI a window is drawn for, and the art of the language module for it.
#pragma once
#include <windows.h>

// GetDpiForWindow where the system has it (it follows the window's monitor), else the
// screen's LOGPIXELSY; 96 when neither answers.
int GetWindowDpi(HWND window);

// A system metric for a DPI: GetSystemMetricsForDpi where the system has it, else the
// system's own figure (which is the screen's DPI on such a system).
int GetSystemMetricForDpi(int index, int dpi);

// Bitmap `id` of the module for a window of this DPI, `width` x `height` at 96 DPI: the
// art set's bitmap (the 100 % one when the module lacks it) brought to the scaled size
// when the set is not drawn for exactly this DPI. `smooth` blends the pixels as it
// shrinks; without it every pixel keeps one of the picture's colours (a picture with a
// transparent colour needs that). The caller owns the bitmap; null when there is none.
HBITMAP LoadBitmapForDpi(HMODULE module, int id, int dpi, int width, int height, bool smooth);
