/*
 * Tells whether the user is an administrator and whether the system is a terminal server. The
 * first answer comes from the groups in the caller's token. The second is taken from the
 * GetVersion word where that settles it, and otherwise from a probe: the ProductSuite registry
 * list below version 5, or VerifyVersionInfo where the minor version is 0.
 */
#include "monitor/Environment.h"

#include <vector>


namespace {

const char kProductOptions[] = "System\\CurrentControlSet\\Control\\ProductOptions";

// Closes the token on every way out of IsUserAdmin. Out may take only one successful open, since a
// second would overwrite the first handle unclosed.
class CTokenHandle {
public:
    ~CTokenHandle() { if (m_h) ::CloseHandle(m_h); }
    HANDLE* Out() { return &m_h; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = nullptr;
};

class CSystemProbes : public CTerminalServerProbes {
public:
    int HasSuite(const char* suite) override { return HasProductSuite(suite); }

    int VerifyTerminalSuite() override {
        // Looked up at run time: systems before these calls existed must still start.
        using SetMaskFn = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
        using VerifyFn = BOOL(WINAPI*)(OSVERSIONINFOEXA*, DWORD, DWORDLONG);
        // Both modules are already loaded in a Windows process, so no reference is taken and none
        // has to be freed.
        HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
        HMODULE kernel = ::GetModuleHandleA("KERNEL32.DLL");
        if (!ntdll || !kernel) return 0;
        auto setMask = reinterpret_cast<SetMaskFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "VerSetConditionMask")));
        auto verify = reinterpret_cast<VerifyFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "VerifyVersionInfoA")));
        if (!setMask || !verify) return 0;
        OSVERSIONINFOEXA info = {};
        info.dwOSVersionInfoSize = sizeof info;  // 156 bytes
        info.wSuiteMask = VER_SUITE_TERMINAL;
        // VER_AND asks that the terminal bit be among the system's suites; other suites don't
        // matter.
        const ULONGLONG mask = setMask(0, VER_SUITENAME, VER_AND);
        return verify(&info, VER_SUITENAME, mask) ? 1 : 0;
    }
};

}  // namespace

int IsUserAdmin() {
    CTokenHandle token;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, token.Out())) {
        // ERROR_NO_TOKEN is the normal case of a thread that impersonates nobody, and only then
        // does the process token speak for the user.
        if (::GetLastError() != ERROR_NO_TOKEN) return 0;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Out())) return 0;
    }
    DWORD need = 0;
    // This call has to fail: with no buffer it only reports the size needed.
    if (::GetTokenInformation(token.Get(), TokenGroups, nullptr, 0, &need) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0)
        return 0;
    std::vector<BYTE> buf(need);
    if (!::GetTokenInformation(token.Get(), TokenGroups, buf.data(), need, &need)) return 0;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    // Two sub-authorities, 32 and 544, make S-1-5-32-544, the local Administrators group.
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &admins))
        return 0;
    int result = 0;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf.data());
    for (DWORD i = 0; i < groups->GroupCount && !result; ++i) {
        // Only the SID is compared and not the group's attributes, so a group kept for deny checks
        // alone also counts.
        if (::EqualSid(admins, groups->Groups[i].Sid)) result = 1;
    }
    ::FreeSid(admins);
    return result;
}

int TerminalServerFromVersion(DWORD version, CTerminalServerProbes& probes) {
    if (version & 0x80000000u) return 0;
    // The low byte is the major version and the next one the minor: 0x08930005 is 5.0 and goes to
    // VerifyTerminalSuite, while 6.2 answers 1 without a probe.
    const DWORD major = version & 0xFF;
    const DWORD minor = (version >> 8) & 0xFF;
    if (major < 5) return probes.HasSuite("Terminal Server");
    if (minor != 0) return 1;
    return probes.VerifyTerminalSuite();
}

int IsTerminalServer() {
    CSystemProbes probes;
    return TerminalServerFromVersion(::GetVersion(), probes);
}

int HasProductSuite(const char* suite) { return HasProductSuiteIn(HKEY_LOCAL_MACHINE, kProductOptions, suite); }

int HasProductSuiteIn(HKEY root, const char* path, const char* suite) {
    if (!suite) return 0;
    HKEY key = nullptr;
    if (::RegOpenKeyA(root, path, &key) != ERROR_SUCCESS) return 0;
    int result = 0;
    DWORD type = 0, size = 0;
    // The first query only gets the size; the type is checked after the second, which reads the
    // data.
    if (::RegQueryValueExA(key, "ProductSuite", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        // Two extra zeros end the list even if the stored value lacks its terminators.
        std::vector<char> buf(size + 2, '\0');
        if (::RegQueryValueExA(key, "ProductSuite", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) ==
                ERROR_SUCCESS &&
            type == REG_MULTI_SZ) {
            // The strings lie end to end and an empty one closes the list. "Terminal Server" has
            // 15 characters, so the step past it is 16.
            for (const char* s = buf.data(); *s && s < buf.data() + size; s += lstrlenA(s) + 1) {
                if (lstrcmpA(s, suite) == 0) {
                    result = 1;
                    break;
                }
            }
        }
    }
    ::RegCloseKey(key);
    return result;
}
