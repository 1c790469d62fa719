// A model as the driver's setup leaves it, made for one test process: its profile file,
// the machine's profile entry and the driver key naming the status icon program.
#pragma once
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"

// Sets up the file and registry entries on construction and removes them on destruction, so the
// object must outlive the code under test that looks up its model. The process id in the model
// name keeps test processes apart.
struct CModelFixture {
    std::string model, driver, profile;

    CModelFixture(const std::string& base, const std::string& iconProgram) {
        const std::string pid = std::to_string(::GetCurrentProcessId());
        model = base + "-" + pid;
        driver = "Test Driver " + model;
        char dir[MAX_PATH];
        ::GetTempPathA(sizeof dir, dir);
        profile = std::string(dir) + "pwt3_" + model + ".ini";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the profile entry points to it.
        std::ofstream(profile, std::ios::trunc) << "[Install]\nDRVNAME=" << driver << "\n[" << model << "]\n";
        CRegistryKey p;
        if (p.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, true, 0)) p.SetText(model.c_str(), profile.c_str());
        CRegistryKey d;
        if (d.Open(HKEY_LOCAL_MACHINE, DriverKey().c_str(), true, 0)) {
            d.SetText("ModelID", model.c_str());
            // An empty iconProgram leaves the value out, which gives a model with no icon program
            // to start.
            if (!iconProgram.empty()) d.SetText("Q_SICN", iconProgram.c_str());
        }
    }
    ~CModelFixture() {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, DriverKey().c_str());
        CRegistryKey p;
        // The profile key holds entries of other models too, so just this model's value is
        // deleted.
        if (p.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, KEY_ALL_ACCESS)) p.DeleteValue(model.c_str());
        ::DeleteFileA(profile.c_str());
    }
    std::string DriverKey() const { return std::string(PWT_KEY_DRIVERS) + "\\" + driver; }
};

inline std::string ReadWholeFile(const std::string& path) {
    // Binary mode keeps "\r\n" as two characters, which the option file tests compare.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string SystemFolder() {
    char dir[MAX_PATH];
    ::GetSystemDirectoryA(dir, sizeof dir);
    return dir;
}

inline bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
