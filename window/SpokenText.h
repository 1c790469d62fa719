// What a level bar, the printer picture or the status icon says to a screen reader: its
// window text, which the standard accessibility of static controls reads. The text is
// stored without the static's own handling, so an icon static keeps its icon and nothing
// of the text is drawn.
#pragma once
#include <windows.h>

#include <string>

// The template from the language module with its "%s", "%d" and "%%" filled in; a loaded
// text is never used as a printf format.
// With `second`, a second "%s" takes that text instead ("%s, %s": a name and its state).
std::string FillSpokenTemplate(const char* format, const char* text, int number, const char* second = nullptr);

void SetSpokenText(HWND control, HMODULE module, UINT templateId, const char* text, int number);
