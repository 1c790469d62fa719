// CErrorNotice: tells the user once that the printer's communication is refused to this
// user (library code -21); it tells again only after the code changed.
#pragma once
#include <windows.h>

enum { COMM_ACCESS_DENIED = -21 };

class CErrorNotice {
public:
    explicit CErrorNotice(HWND owner = nullptr, HMODULE module = nullptr) : m_owner(owner), m_module(module) {}

    // Returns whether the code is the refused one.
    bool SetCode(int code);
    int GetCode() const { return m_code; }
    void Show(HWND owner = nullptr);
    bool WasShown() const { return m_shown; }

private:
    int m_code = COMM_ACCESS_DENIED;
    bool m_shown = false;
    HWND m_owner;
    HMODULE m_module;
    bool m_inBox = false;
};
