// The English language module beside the tests (build/bin), loaded once as data.
#pragma once
#include <windows.h>

#include <string>

inline HMODULE LanguageModuleForTests() {
    static HMODULE module = [] {
        char path[MAX_PATH];
        DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dir(path, n);
        dir = dir.substr(0, dir.find_last_of('\\'));
        return ::LoadLibraryExA((dir + "\\..\\bin\\pwt3enu.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }();
    return module;
}
