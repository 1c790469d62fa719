// pwtprobe: looks at and drives the windows of other programs, for end-to-end tests.
//
// One command per run; output is one item per line, fields separated by tabs, texts in
// UTF-8 with backslash escapes (\\ \t \n \r \xHH) so that any text stays on its line.
// Exit codes: 0 success, 1 not found or timed out, 2 usage error.
//
// Texts are read through the wide functions and written as UTF-8 so that what a test
// compares does not depend on the code page of the prefix the programs run in; the
// programs under test stay ANSI, the system converts their texts for us.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <psapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// These values are the exit codes of the process: a command returns one of them and main passes it
// on unchanged.
enum { kOk = 0, kNotFound = 1, kUsage = 2 };

// A window that does not answer within this time is reported as hung, not waited for.
const UINT kSendTimeoutMs = 2000;
// Pause between two looks in the waiting commands; a wait can therefore overrun its timeout by
// about this much, besides the time the look itself takes.
const DWORD kPollMs = 50;

// The first call measures and the second converts. The length is passed explicitly, so zero
// characters inside the text survive and no terminator is counted in the result.
std::string ToUtf8(const std::wstring& text)
{
    // A length of zero is an error for WideCharToMultiByte, so the empty text is answered before
    // the call.
    if (text.empty())
        return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], size, nullptr, nullptr);
    return out;
}

// Escaping runs on the UTF-8 bytes, where the parts of a multi-byte character are all 0x80 or
// above and pass through unchanged. The backslash is doubled so that a reader can undo the
// escapes: a tab becomes \t, while a backslash followed by t becomes \\t.
std::string Escape(const std::wstring& text)
{
    std::string raw = ToUtf8(text);
    std::string out;
    out.reserve(raw.size());
    // The unsigned type matters: as signed characters the bytes from 0x80 up would be negative,
    // fall below 0x20 and be escaped as control characters.
    for (unsigned char c : raw) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Room for a backslash, the x, two digits and the terminator; byte 0x01 gives
                // \x01.
                char hex[8];
                snprintf(hex, sizeof(hex), "\\x%02x", c);
                out += hex;
            } else {
                out += (char)c;
            }
        }
    }
    return out;
}

// Writes by length rather than as a C string, and expects text whose fields are already escaped;
// the newline added here is the one that ends the item.
void Line(const std::string& text)
{
    std::string line = text + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
}

// Messages go to stderr, so that stdout holds nothing but result lines for the test to split.
void Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("pwtprobe: ", stderr);
    vfprintf(stderr, format, args);
    fputs("\n", stderr);
    va_end(args);
}

// The form matches what ParseInt reads, so a handle printed by one run can be given as an argument
// to the next.
std::string Hex(UINT_PTR value)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "0x%lx", (unsigned long)value);
    return buf;
}

std::string Dec(long long value)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%lld", value);
    return buf;
}

// Accepts decimal or 0x numbers with an optional minus sign: "-0x10" gives -16. A leading zero
// does not mean octal, so "010" is 10. The output is written on success alone.
bool ParseInt(const std::wstring& text, long long* value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    const wchar_t* s = text.c_str();
    bool negative = false;
    if (*s == L'-') {
        negative = true;
        ++s;
    }
    // The base is chosen here rather than left to wcstoull, whose automatic mode would read a
    // leading zero as octal.
    unsigned long long v = wcstoull(s, &end, (s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) ? 16 : 10);
    // The first test catches a text without digits, such as "-", the second one with something
    // left over, such as "12x".
    if (end == s || *end != 0)
        return false;
    *value = negative ? -(long long)v : (long long)v;
    return true;
}

// Zero and negative numbers are refused, so a parsed handle is never null; whether it names a
// living window is left to the caller.
bool ParseHwnd(const std::wstring& text, HWND* hwnd)
{
    long long v = 0;
    if (!ParseInt(text, &v) || v <= 0)
        return false;
    *hwnd = (HWND)(UINT_PTR)v;
    return true;
}

// Arguments after the command: positional ones in order, "--name value" and "--name=value"
// options, and the few options that take no value.
struct CArgs {
    // Positions count from the first argument after the command name, leaving out options, so
    // options may stand before, between or after them.
    std::vector<std::wstring> pos;
    // Kept in the order given and with duplicates; the lookups below stop at the first match, so
    // the first of two equal options counts.
    std::vector<std::pair<std::wstring, std::wstring>> opts;

    bool Has(const wchar_t* name) const
    {
        for (const auto& o : opts)
            if (o.first == name)
                return true;
        return false;
    }
    // Null means that the option was not given, while a flag or an empty value yields a pointer to
    // an empty string. The pointer leads into this object and is valid only as long as the list of
    // options is left alone.
    const std::wstring* Get(const wchar_t* name) const
    {
        for (const auto& o : opts)
            if (o.first == name)
                return &o.second;
        return nullptr;
    }
    // An option that is absent is no error and yields the fallback; false means that it was given
    // but is no number, which callers turn into a usage error.
    bool Number(const wchar_t* name, long long fallback, long long* value) const
    {
        const std::wstring* text = Get(name);
        if (!text) {
            *value = fallback;
            return true;
        }
        return ParseInt(*text, value);
    }
};

// This list decides whether SplitArgs takes the following argument as a value. A new option
// without a value has to be added here, or it would swallow the argument after it.
bool IsFlag(const std::wstring& name)
{
    static const wchar_t* const flags[] = {L"visible", L"hidden", L"force", L"wm-command", L"all", L"view64"};
    for (const wchar_t* f : flags)
        if (name == f)
            return true;
    return false;
}

// Starts at the index given, so that the program and command names are passed over. Option names
// are not checked against a command: an unknown one is stored and simply not asked for.
bool SplitArgs(int argc, wchar_t** argv, int first, CArgs* args)
{
    for (int i = first; i < argc; ++i) {
        std::wstring a = argv[i];
        // More than two characters are required, so "-", "--" and negative numbers such as "-1"
        // remain positional arguments; Target and the message parameters depend on that.
        if (a.size() > 2 && a[0] == L'-' && a[1] == L'-') {
            std::wstring name = a.substr(2), value;
            // Splits at the first equals sign, so "--title=a=b" gives the name title and the value
            // a=b.
            size_t eq = name.find(L'=');
            if (eq != std::wstring::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (!IsFlag(name)) {
                if (i + 1 >= argc) {
                    Error("option --%s needs a value", ToUtf8(name).c_str());
                    return false;
                }
                // Takes the next argument as it stands, even if it begins with two dashes, and
                // moves the index on so that it is not read again.
                value = argv[++i];
            }
            args->opts.emplace_back(name, value);
        } else {
            args->pos.push_back(a);
        }
    }
    return true;
}

// A window that has vanished gives an empty string, because the buffer starts zeroed; class names
// are limited to 256 characters.
std::wstring ClassOf(HWND hwnd)
{
    wchar_t buf[256] = {0};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

// Top-level captions are kept by the system and read without a message; controls of
// another process answer only WM_GETTEXT, which the system marshals for us.
bool TextOf(HWND hwnd, std::wstring* text)
{
    // Two messages are needed, the length first and then the text, and each has its own timeout,
    // so a slow window can take up to twice that time. False means no answer, which is different
    // from an empty text.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &length))
        return false;
    // The spare 64 characters leave room for a text that grows between the two messages.
    std::vector<wchar_t> buf(length + 64, 0);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, (WPARAM)buf.size(), (LPARAM)buf.data(), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kSendTimeoutMs, &copied))
        return false;
    // The length comes from the window's answer and is cut to the buffer, so that a control giving
    // an odd count cannot make the copy run past the end.
    text->assign(buf.data(), copied < buf.size() ? copied : buf.size() - 1);
    return true;
}

// Used for listing and filtering windows, where asking a program that hangs would hold up the
// whole list. For a control of another process use TextOf instead.
std::wstring TitleOf(HWND hwnd)
{
    int length = GetWindowTextLengthW(hwnd);
    // The buffer is zeroed and longer than the caption, so the result is terminated even if the
    // window disappears between the calls and nothing is copied.
    std::vector<wchar_t> buf(length + 2, 0);
    GetWindowTextW(hwnd, buf.data(), (int)buf.size());
    return buf.data();
}

// Left, top, right and bottom in screen coordinates, joined by commas so that they make up one
// field of a line; a window that is gone gives zeros.
std::string RectOf(HWND hwnd)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(hwnd, &r);
    char buf[64];
    snprintf(buf, sizeof(buf), "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
    return buf;
}

DWORD PidOf(HWND hwnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

// Goes through a process snapshot, which needs no access to the process itself, and yields a bare
// file name. The result is empty if the process has ended or no snapshot could be made.
std::wstring ExeOfPid(DWORD pid)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return std::wstring();
    PROCESSENTRY32W entry;
    // The system checks this size and refuses the first call without it.
    entry.dwSize = sizeof(entry);
    std::wstring exe;
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
        if (entry.th32ProcessID == pid) {
            exe = entry.szExeFile;
            break;
        }
    }
    CloseHandle(snap);
    return exe;
}

// Exe names compare by their last path element, without case, as Windows does.
bool SameExe(const std::wstring& exe, const std::wstring& wanted)
{
    size_t slash = exe.find_last_of(L"\\/");
    std::wstring base = slash == std::wstring::npos ? exe : exe.substr(slash + 1);
    return _wcsicmp(base.c_str(), wanted.c_str()) == 0;
}

// The ten fields are separated by tabs in the order the usage text gives for list, and tests split
// by position, so a new field belongs at the end. Class and title are escaped, hence a tab in a
// caption cannot shift the fields after it.
std::string WindowLine(HWND hwnd)
{
    return Hex((UINT_PTR)hwnd) + "\t" + Escape(ClassOf(hwnd)) + "\t" + Escape(TitleOf(hwnd)) + "\t" +
           (IsWindowVisible(hwnd) ? "1" : "0") + "\t" + RectOf(hwnd) + "\t" + Dec(PidOf(hwnd)) + "\t" +
           (IsWindowEnabled(hwnd) ? "1" : "0") + "\t" + (IsIconic(hwnd) ? "1" : "0") + "\t" +
           Hex((UINT_PTR)GetWindow(hwnd, GW_OWNER)) + "\t" + (GetForegroundWindow() == hwnd ? "1" : "0");
}

// Serves both enumerations below; the parameter is the vector to fill, and TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param)
{
    ((std::vector<HWND>*)param)->push_back(hwnd);
    return TRUE;
}

// Collects the handles first, so callers can print or leave their loop without being inside the
// system's enumeration. A window may be gone by the time it is looked at.
std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> all;
    EnumWindows(CollectWindow, (LPARAM)&all);
    return all;
}

// EnumChildWindows descends by itself, so the result includes children of children.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> all;
    EnumChildWindows(parent, CollectWindow, (LPARAM)&all);
    return all;
}

// A direct child first, as GetDlgItem finds it; then any descendant, because sections of
// a dialog may be child dialogs of their own.
HWND FindControl(HWND parent, int id)
{
    HWND child = GetDlgItem(parent, id);
    if (child)
        return child;
    // IDs are unique at most within one dialog; if several nested ones use the same, the first in
    // enumeration order is taken.
    for (HWND h : Descendants(parent))
        if (GetDlgCtrlID(h) == id)
            return h;
    return nullptr;
}

// Resolves a "HWND" argument that names a window, never one of its controls.
int WindowArg(const CArgs& args, HWND* target)
{
    // A text that is no handle is a usage error, a handle whose window has gone is "not found", so
    // a test can tell its own mistake from a window that closed. The output is set on success
    // alone.
    HWND hwnd = nullptr;
    if (args.pos.empty() || !ParseHwnd(args.pos[0], &hwnd)) {
        Error("expected a window handle");
        return kUsage;
    }
    if (!IsWindow(hwnd)) {
        Error("%s is not a window", ToUtf8(args.pos[0]).c_str());
        return kNotFound;
    }
    *target = hwnd;
    return kOk;
}

// Resolves "HWND [ID]" arguments; "-" or a missing ID means the window itself.
int Target(const CArgs& args, size_t index, bool idRequired, HWND* target, HWND* parent = nullptr)
{
    // Works on the positional arguments from index on: the window, then the control ID. Failures
    // follow the same split as in WindowArg: 2 for arguments that cannot be read, 1 for a window
    // or control that is not there.
    HWND hwnd = nullptr;
    if (args.pos.size() <= index || !ParseHwnd(args.pos[index], &hwnd)) {
        Error("expected a window handle");
        return kUsage;
    }
    if (!IsWindow(hwnd)) {
        Error("%s is not a window", ToUtf8(args.pos[index]).c_str());
        return kNotFound;
    }
    // Set before the control is looked up, so the caller has the window even when the result is
    // "not found"; CmdClick relies on this for menu commands.
    if (parent)
        *parent = hwnd;
    if (args.pos.size() <= index + 1 || args.pos[index + 1] == L"-") {
        if (idRequired) {
            Error("expected a control ID");
            return kUsage;
        }
        *target = hwnd;
        return kOk;
    }
    long long id = 0;
    if (!ParseInt(args.pos[index + 1], &id)) {
        Error("bad control ID");
        return kUsage;
    }
    HWND control = FindControl(hwnd, (int)id);
    if (!control) {
        Error("no control %lld in %s", id, ToUtf8(args.pos[index]).c_str());
        return kNotFound;
    }
    *target = control;
    return kOk;
}

// --- commands ----------------------------------------------------------------------------

struct CFilter {
    // A null pointer means that this condition was not asked for. The strings belong to the CArgs
    // object the filter was read from, which must outlive the filter.
    const std::wstring* title = nullptr;
    const std::wstring* titleContains = nullptr;
    const std::wstring* className = nullptr;
    const std::wstring* exe = nullptr;
    // 0 stands for no condition on the process.
    long long pid = 0;
    bool visible = false;
    bool hidden = false;

    // All conditions given must hold. The process name comes last because it takes a snapshot of
    // all processes, which is best spared for windows that have passed the other tests. Asking for
    // both visible and hidden matches nothing.
    bool Matches(HWND hwnd) const
    {
        if (visible && !IsWindowVisible(hwnd))
            return false;
        if (hidden && IsWindowVisible(hwnd))
            return false;
        if (className && _wcsicmp(ClassOf(hwnd).c_str(), className->c_str()) != 0)
            return false;
        // Titles are compared exactly and with case, unlike class and program names, which ignore
        // case as the system does.
        if (title && TitleOf(hwnd) != *title)
            return false;
        if (titleContains && TitleOf(hwnd).find(*titleContains) == std::wstring::npos)
            return false;
        if (pid && PidOf(hwnd) != (DWORD)pid)
            return false;
        if (exe && !SameExe(ExeOfPid(PidOf(hwnd)), *exe))
            return false;
        return true;
    }
};

// Shared by list and find, so both take the same options; a filter without any condition is
// accepted here and matches all windows.
int ReadFilter(const CArgs& args, CFilter* f)
{
    f->title = args.Get(L"title");
    f->titleContains = args.Get(L"title-contains");
    f->className = args.Get(L"class");
    f->exe = args.Get(L"exe");
    f->visible = args.Has(L"visible");
    f->hidden = args.Has(L"hidden");
    if (!args.Number(L"pid", 0, &f->pid)) {
        Error("bad --pid");
        return kUsage;
    }
    return kOk;
}

// An empty list is a success; a test that needs a window to exist uses find, which reports that in
// its exit code.
int CmdList(const CArgs& args)
{
    CFilter filter;
    int rc = ReadFilter(args, &filter);
    if (rc != kOk)
        return rc;
    for (HWND hwnd : TopLevelWindows())
        if (filter.Matches(hwnd))
            Line(WindowLine(hwnd));
    return kOk;
}

int CmdFind(const CArgs& args)
{
    CFilter filter;
    int rc = ReadFilter(args, &filter);
    if (rc != kOk)
        return rc;
    // Visibility alone is not enough to name a window, as nearly any program's window would match,
    // so one of the other conditions is required.
    if (!filter.title && !filter.titleContains && !filter.className && !filter.exe && !filter.pid) {
        Error("find needs --title, --title-contains, --class, --exe or --pid");
        return kUsage;
    }
    long long timeout = 0;
    if (!args.Number(L"timeout-ms", 0, &timeout)) {
        Error("bad --timeout-ms");
        return kUsage;
    }
    // The list is read at least once before the time is checked, so the default timeout of 0 means
    // a single look.
    DWORD start = GetTickCount();
    for (;;) {
        bool found = false;
        for (HWND hwnd : TopLevelWindows()) {
            if (filter.Matches(hwnd)) {
                Line(Hex((UINT_PTR)hwnd));
                found = true;
                // With --all the matches of one pass are printed and the wait ends; windows that
                // appear later are not waited for.
                if (!args.Has(L"all"))
                    break;
            }
        }
        if (found)
            return kOk;
        // The difference is taken in unsigned 32-bit arithmetic and widened afterwards, so it
        // stays right when the tick counter wraps: a start at 0xFFFFFFF0 and a tick of 0x10 give
        // 32 ms.
        if ((long long)(GetTickCount() - start) >= timeout)
            return kNotFound;
        Sleep(kPollMs);
    }
}

int CmdInfo(const CArgs& args)
{
    HWND target = nullptr;
    int rc = WindowArg(args, &target);
    if (rc != kOk)
        return rc;
    Line(WindowLine(target));
    return kOk;
}

// Takes no arguments. There may be no foreground window for a moment, while the activation moves
// from one window to another, and that counts as "not found".
int CmdForeground(const CArgs& args)
{
    HWND hwnd = GetForegroundWindow();
    if (!hwnd)
        return kNotFound;
    Line(WindowLine(hwnd));
    return kOk;
}

// Asks the window itself, so the text of an edit field or another control in a foreign process is
// read too; an empty text prints an empty line and succeeds.
int CmdText(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, false, &target);
    if (rc != kOk)
        return rc;
    std::wstring text;
    if (!TextOf(target, &text)) {
        Error("the window does not answer");
        return kNotFound;
    }
    Line(Escape(text));
    return kOk;
}

// FACE, HEIGHT and CHARSET of a logical font.
std::string FontLine(HFONT font)
{
    // An empty result means failure, which cannot be mistaken for a font, since a real line has at
    // least its two tabs.
    LOGFONTW lf = {};
    if (!font || !GetObjectW(font, sizeof lf, &lf))
        return std::string();
    return Escape(lf.lfFaceName) + "\t" + std::to_string(lf.lfHeight) + "\t" + Dec(lf.lfCharSet);
}

// The stock GUI font as this process has it: what a double-byte system gives a dialog
// whose face it replaces. Another program's font cannot be read from here (its handle
// means nothing in this process), so a test compares this with what that program traces.
int CmdFont(const CArgs& args)
{
    // The word is required although there is no other choice, so a call without it prints the
    // usage.
    if (args.pos.size() != 1 || args.pos[0] != L"stock") {
        Error("usage: font stock");
        return kUsage;
    }
    std::string line = FontLine(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    if (line.empty()) {
        Error("the font cannot be read");
        return kNotFound;
    }
    Line(line);
    return kOk;
}

// Prints the descendants at all depths, with the handle near the end of the line, so that a test
// can address a child whose ID is not unique.
int CmdTexts(const CArgs& args)
{
    HWND hwnd = nullptr;
    int rc = Target(args, 0, false, &hwnd);
    if (rc != kOk)
        return rc;
    for (HWND child : Descendants(hwnd)) {
        std::wstring text;
        // The result is ignored on purpose of the listing: a control that does not answer still
        // gets its line, with an empty text.
        TextOf(child, &text);
        Line(Dec(GetDlgCtrlID(child)) + "\t" + Escape(ClassOf(child)) + "\t" + Escape(text) + "\t" +
             (IsWindowVisible(child) ? "1" : "0") + "\t" + RectOf(child) + "\t" + Hex((UINT_PTR)child) + "\t" +
             (IsWindowEnabled(child) ? "1" : "0"));
    }
    return kOk;
}

// The text of a control as it settles: a status text changes when the next status
// arrives, so waiting here costs one process instead of one per look.
int CmdWaitText(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, false, &target);
    if (rc != kOk)
        return rc;
    // The three conditions may be combined and must then hold together; --contains with --not
    // waits for a text that has a part but differs from the one seen before.
    const std::wstring* equals = args.Get(L"equals");
    const std::wstring* contains = args.Get(L"contains");
    const std::wstring* differs = args.Get(L"not");
    if (!equals && !contains && !differs) {
        Error("wait-text needs --equals, --contains or --not");
        return kUsage;
    }
    long long timeout = 0;
    if (!args.Number(L"timeout-ms", 5000, &timeout)) {
        Error("bad --timeout-ms");
        return kUsage;
    }
    DWORD start = GetTickCount();
    std::wstring text;
    for (;;) {
        // A window that has been destroyed will not change its text any more, so the wait ends at
        // once instead of running out the time.
        if (!IsWindow(target)) {
            Error("the window is gone");
            return kNotFound;
        }
        // A look that gets no answer counts as not fulfilled, even for --not, and the next round
        // asks again.
        if (TextOf(target, &text) && (!equals || text == *equals) &&
            (!contains || text.find(*contains) != std::wstring::npos) && (!differs || text != *differs)) {
            Line(Escape(text));
            return kOk;
        }
        if ((long long)(GetTickCount() - start) >= timeout) {
            // After a timeout the last text that was read is still printed, so a failed test can
            // show what the control said; the exit code tells the two cases apart.
            Line(Escape(text));
            return kNotFound;
        }
        Sleep(kPollMs);
    }
}

// A person cannot press a disabled or hidden button, so neither can a test unless it
// says --force.
int CmdClick(const CArgs& args)
{
    HWND parent = nullptr, control = nullptr;
    bool wmCommand = args.Has(L"wm-command");
    long long id = 0;
    // The ID is parsed here as well as in Target, because a menu command needs the number although
    // no control bears it; "-" is no number and is refused.
    if (args.pos.size() < 2 || !ParseInt(args.pos[1], &id)) {
        Error("usage: click HWND ID [--wm-command] [--force]");
        return kUsage;
    }
    int rc = Target(args, 0, true, &control, &parent);
    // Target leaves the parent null if the handle was bad, so IsWindow tells "no such control"
    // from "no such window".
    if (rc == kNotFound && wmCommand && IsWindow(parent)) {
        // A menu or accelerator command: no control carries it.
        return PostMessageW(parent, WM_COMMAND, MAKEWPARAM((WORD)id, 0), 0) ? kOk : kNotFound;
    }
    if (rc != kOk)
        return rc;
    if (!args.Has(L"force") && (!IsWindowEnabled(control) || !IsWindowVisible(control))) {
        Error("control %lld is %s", id, IsWindowEnabled(control) ? "hidden" : "disabled");
        return kNotFound;
    }
    BOOL ok;
    // BM_CLICK lets a real button go through its own press, including a change of its check mark.
    // Other classes, or --wm-command, get the notification a button would send, addressed to the
    // direct parent, which may be a nested dialog rather than the window given.
    if (!wmCommand && _wcsicmp(ClassOf(control).c_str(), L"Button") == 0)
        ok = PostMessageW(control, BM_CLICK, 0, 0);
    else
        ok = PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM((WORD)id, BN_CLICKED), (LPARAM)control);
    // Success means that the message was queued. Posting keeps the probe from blocking when the
    // click opens a modal dialog, so the test has to wait for the effect itself.
    return ok ? kOk : kNotFound;
}

// Returns before the window has handled the message, and the program may still ask or refuse;
// wait-gone shows whether it closed.
int CmdClose(const CArgs& args)
{
    HWND target = nullptr;
    int rc = WindowArg(args, &target);
    if (rc != kOk)
        return rc;
    return PostMessageW(target, WM_CLOSE, 0, 0) ? kOk : kNotFound;
}

int CmdRect(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, false, &target);
    if (rc != kOk)
        return rc;
    RECT r = {0, 0, 0, 0}, c = {0, 0, 0, 0};
    GetWindowRect(target, &r);
    GetClientRect(target, &c);
    // A client rectangle begins at 0,0 in its own coordinates, which is why its right and bottom
    // are printed as width and height, and the origin must be converted to find its place on the
    // screen.
    POINT origin = {0, 0};
    ClientToScreen(target, &origin);
    // Window rectangle on the screen, then the client area's origin and size.
    Line(Dec(r.left) + "\t" + Dec(r.top) + "\t" + Dec(r.right) + "\t" + Dec(r.bottom) + "\t" + Dec(origin.x) + "\t" +
         Dec(origin.y) + "\t" + Dec(c.right) + "\t" + Dec(c.bottom));
    return kOk;
}

// The screen's LOGPIXELSY and, with a window, what GetDpiForWindow says of it (0 where the
// system has no such function).
int CmdDpi(const CArgs& args)
{
    HWND target = nullptr;
    if (!args.pos.empty()) {
        int rc = WindowArg(args, &target);
        if (rc != kOk)
            return rc;
    }
    int screen = 0;
    // The device context of the whole screen is borrowed and has to be given back with ReleaseDC.
    if (HDC dc = GetDC(nullptr)) {
        screen = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    typedef UINT(WINAPI * GetDpiForWindowFn)(HWND);
    // Looked up at run time, since a direct import would keep the probe from starting on a system
    // whose user32 does not have the function.
    GetDpiForWindowFn forWindow =
        (GetDpiForWindowFn)(void*)GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    long long window = target && forWindow ? (long long)forWindow(target) : 0;
    Line(Dec(screen) + "\t" + Dec(window));
    return kOk;
}

// Width and height of the icon a static control shows (STM_GETICON); icons are shared
// between processes, so its bitmaps can be read from here.
int CmdIconSize(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, true, &target);
    if (rc != kOk)
        return rc;
    // A result of zero is an answer too and means that the control has no icon, so it ends in the
    // same message as a timeout.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, STM_GETICON, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &result) || !result) {
        Error("the control shows no icon");
        return kNotFound;
    }
    ICONINFO info;
    ZeroMemory(&info, sizeof(info));
    if (!GetIconInfo((HICON)result, &info)) {
        Error("cannot read the icon (error %lu)", GetLastError());
        return kNotFound;
    }
    BITMAP bm;
    ZeroMemory(&bm, sizeof(bm));
    // A monochrome icon has no colour bitmap. Its mask then holds two pictures, one above the
    // other, so a mask of 32 by 64 belongs to an icon of 32 by 32.
    HBITMAP source = info.hbmColor ? info.hbmColor : info.hbmMask;
    GetObjectW(source, sizeof(bm), &bm);
    long long height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    // GetIconInfo makes copies of both bitmaps for the caller, who must delete them; the icon
    // itself belongs to the other program and is left alone.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    Line(Dec(bm.bmWidth) + "\t" + Dec(height));
    return kOk;
}

// WM_NULL does nothing in the receiver, so the time measured is how long its thread takes to get
// round to its messages.
int CmdPing(const CArgs& args)
{
    HWND target = nullptr;
    int rc = WindowArg(args, &target);
    if (rc != kOk)
        return rc;
    long long timeout = 0;
    if (!args.Number(L"timeout-ms", 1000, &timeout)) {
        Error("bad --timeout-ms");
        return kUsage;
    }
    DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    // Sent without SMTO_ABORTIFHUNG, so the full time given is waited even if the system already
    // regards the window as hung.
    if (!SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_BLOCK, (UINT)timeout, &result)) {
        Error("no answer within %lld ms", timeout);
        return kNotFound;
    }
    Line(Dec(GetTickCount() - start));
    return kOk;
}

// Names are tried before numbers and without regard to case; any other system command can be given
// by its number.
int CmdSysmenu(const CArgs& args)
{
    HWND target = nullptr;
    int rc = WindowArg(args, &target);
    if (rc != kOk)
        return rc;
    if (args.pos.size() < 2) {
        Error("usage: sysmenu HWND close|minimize|maximize|restore|NUMBER");
        return kUsage;
    }
    static const struct {
        const wchar_t* name;
        WPARAM cmd;
    } names[] = {{L"close", SC_CLOSE}, {L"minimize", SC_MINIMIZE}, {L"maximize", SC_MAXIMIZE},
                 {L"restore", SC_RESTORE}, {L"move", SC_MOVE}, {L"size", SC_SIZE}};
    // -1 marks that no name matched. The SC_ values in the table are positive, so the test below
    // leads to the number parser in that case alone.
    long long cmd = -1;
    for (const auto& n : names)
        if (_wcsicmp(args.pos[1].c_str(), n.name) == 0)
            cmd = (long long)n.cmd;
    if (cmd < 0 && !ParseInt(args.pos[1], &cmd)) {
        Error("unknown system command");
        return kUsage;
    }
    // Posted, because commands such as move and size run a loop of their own that would hold up a
    // sender.
    return PostMessageW(target, WM_SYSCOMMAND, (WPARAM)cmd, 0) ? kOk : kNotFound;
}

// 0 means that the text names no key, since no virtual key has that value.
int ParseVk(const std::wstring& text)
{
    static const struct {
        const wchar_t* name;
        int vk;
    } names[] = {{L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}, {L"ESC", VK_ESCAPE},
                 {L"TAB", VK_TAB},       {L"SPACE", VK_SPACE},  {L"LEFT", VK_LEFT},     {L"RIGHT", VK_RIGHT},
                 {L"UP", VK_UP},         {L"DOWN", VK_DOWN},    {L"F1", VK_F1},         {L"DELETE", VK_DELETE},
                 {L"HOME", VK_HOME},     {L"END", VK_END}};
    for (const auto& n : names)
        if (_wcsicmp(text.c_str(), n.name) == 0)
            return n.vk;
    // Upper-case letters and digits have virtual key codes equal to their characters. This comes
    // before the number parser, so "9" is the digit key 0x39; the key with code 9 is written as
    // TAB or 0x9.
    if (text.size() == 1 && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'0' && text[0] <= L'9')))
        return text[0];
    long long v = 0;
    if (ParseInt(text, &v) && v > 0 && v < 256)
        return (int)v;
    return 0;
}

// Posted to the control that has the focus in the window's thread, where a dialog's
// message loop looks for it (IsDialogMessage turns Escape and Enter into commands).
int CmdKey(const CArgs& args)
{
    HWND target = nullptr;
    int rc = WindowArg(args, &target);
    if (rc != kOk)
        return rc;
    int vk = args.pos.size() >= 2 ? ParseVk(args.pos[1]) : 0;
    if (!vk) {
        Error("usage: key HWND VK (RETURN, ESCAPE, TAB, SPACE, F1, a letter, or a number)");
        return kUsage;
    }
    // The window itself is the fallback, used when its thread has no focus or the focus lies in
    // another window of the same thread.
    HWND focus = target;
    GUITHREADINFO info;
    // GetGUIThreadInfo fails if the size is not filled in.
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(target, nullptr);
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
        (info.hwndFocus == target || IsChild(target, info.hwndFocus)))
        focus = info.hwndFocus;
    UINT scan = MapVirtualKeyW(vk, 0 /* MAPVK_VK_TO_VSC */);
    // The low word is the repeat count and bits 16 to 23 the scan code. The release adds bits 30
    // and 31, the key was down and is going up: scan code 1 gives 0x00010001 and then 0xC0010001.
    LPARAM down = 1 | ((LPARAM)scan << 16);
    LPARAM up = down | (1u << 30) | (1u << 31);
    if (!PostMessageW(focus, WM_KEYDOWN, vk, down) || !PostMessageW(focus, WM_KEYUP, vk, up))
        return kNotFound;
    return kOk;
}

// A click of the real mouse at a point of the screen, for what has no window of its own
// (the icons of the notification area): the pointer moves there and the buttons go down
// and up through SendInput, as a user's would.
int CmdMouse(const CArgs& args)
{
    if (args.pos.size() < 3) {
        Error("usage: mouse X Y left|right|double");
        return kUsage;
    }
    // Screen coordinates in physical pixels, as rect and list print them, because main makes the
    // process DPI aware first.
    const int x = _wtoi(args.pos[0].c_str()), y = _wtoi(args.pos[1].c_str());
    const std::wstring& kind = args.pos[2];
    DWORD down = MOUSEEVENTF_LEFTDOWN, up = MOUSEEVENTF_LEFTUP;
    int clicks = 1;
    if (kind == L"right") {
        down = MOUSEEVENTF_RIGHTDOWN;
        up = MOUSEEVENTF_RIGHTUP;
    } else if (kind == L"double") {
        clicks = 2;
    } else if (kind != L"left") {
        Error("usage: mouse X Y left|right|double");
        return kUsage;
    }
    if (!SetCursorPos(x, y))
        return kNotFound;
    // Gives the window under the pointer time to notice the move before the button goes down.
    Sleep(50);
    // A double click is two full presses 30 ms apart; the system joins them because they fall at
    // one point and within the double-click time.
    for (int i = 0; i < clicks; ++i) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = down;
        in[1].mi.dwFlags = up;
        // SendInput returns how many events it inserted; fewer than two means that the input was
        // blocked.
        if (SendInput(2, in, sizeof(INPUT)) != 2)
            return kNotFound;
        Sleep(30);
    }
    return kOk;
}

// The states a test waits for, checked on the window or one of its controls.
int CmdWait(const CArgs& args, const wchar_t* fixedState)
{
    HWND hwnd = nullptr;
    if (args.pos.empty() || !ParseHwnd(args.pos[0], &hwnd)) {
        Error("expected a window handle");
        return kUsage;
    }
    // A fixed state comes from wait-gone and takes precedence; otherwise the state is the second
    // positional argument, and an absent one ends in the usage message below.
    std::wstring state = fixedState ? fixedState : (args.pos.size() >= 2 ? args.pos[1] : L"");
    if (state != L"gone" && state != L"visible" && state != L"hidden" && state != L"enabled" && state != L"disabled") {
        Error("usage: wait HWND gone|visible|hidden|enabled|disabled [--id ID] [--timeout-ms N]");
        return kUsage;
    }
    long long timeout = 0, id = 0;
    if (!args.Number(L"timeout-ms", 5000, &timeout) || !args.Number(L"id", 0, &id)) {
        Error("bad --timeout-ms or --id");
        return kUsage;
    }
    DWORD start = GetTickCount();
    for (;;) {
        // The control is looked up anew in each round, so one that is created later, or destroyed
        // and made again, is followed. Once the window has gone, the dead handle itself is tested
        // and counts as not alive.
        HWND target = hwnd;
        if (IsWindow(hwnd) && args.Get(L"id"))
            target = FindControl(hwnd, (int)id);
        bool alive = target && IsWindow(target);
        bool done;
        // "gone" with an ID is fulfilled when the control is not found, even though its window
        // lives on; the other states need a living target.
        if (state == L"gone")
            done = !alive;
        else if (state == L"visible")
            done = alive && IsWindowVisible(target);
        else if (state == L"hidden")
            done = alive && !IsWindowVisible(target);
        else if (state == L"enabled")
            done = alive && IsWindowEnabled(target);
        else
            done = alive && !IsWindowEnabled(target);
        if (done)
            return kOk;
        // Without its window no state but "gone" can come about, so waiting on would be pointless.
        // A control that is merely not there yet keeps the loop running.
        if (state != L"gone" && !IsWindow(hwnd)) {
            Error("the window is gone");
            return kNotFound;
        }
        if ((long long)(GetTickCount() - start) >= timeout)
            return kNotFound;
        Sleep(kPollMs);
    }
}

int CmdSetText(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, true, &target);
    if (rc != kOk)
        return rc;
    if (args.pos.size() < 3) {
        Error("usage: settext HWND ID TEXT");
        return kUsage;
    }
    // WM_SETTEXT is one of the messages whose string the system carries over to the other process.
    // The control answers with zero if it refused the text, which counts as a failure like a
    // timeout.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, WM_SETTEXT, 0, (LPARAM)args.pos[2].c_str(), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kSendTimeoutMs, &result) ||
        !result)
        return kNotFound;
    return kOk;
}

// Messages whose parameters are plain numbers (check boxes, list selections, custom
// messages of the program) need no marshalling and can be sent from here as they are.
int CmdSend(const CArgs& args, bool post)
{
    HWND target = nullptr;
    // "-" in place of the ID is the window itself; the ID's place must still be taken.
    int rc = Target(args, 0, args.pos.size() < 3, &target);
    if (rc != kOk)
        return rc;
    // Parameters left out are 0; negative numbers are allowed, as with -1 for "all items" in list
    // messages.
    long long msg = 0, wp = 0, lp = 0;
    if (args.pos.size() < 3 || !ParseInt(args.pos[2], &msg) ||
        (args.pos.size() > 3 && !ParseInt(args.pos[3], &wp)) || (args.pos.size() > 4 && !ParseInt(args.pos[4], &lp))) {
        Error("usage: %s HWND ID|- MSG [WPARAM [LPARAM]]", post ? "post" : "send");
        return kUsage;
    }
    // The posted form reports that the message was queued and prints nothing, since there is no
    // answer to show.
    if (post)
        return PostMessageW(target, (UINT)msg, (WPARAM)wp, (LPARAM)lp) ? kOk : kNotFound;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, (UINT)msg, (WPARAM)wp, (LPARAM)lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs,
                             &result)) {
        Error("no answer");
        return kNotFound;
    }
    // Printed as a signed number, so an error result such as LB_ERR appears as -1 and not as a
    // large positive value.
    Line(Dec((long long)(LONG_PTR)result));
    return kOk;
}

// Memory in another process that its list view writes item texts into: the system
// marshals no list view message, so the item structure must live on the other side.
// The probe and the programs are both 32-bit, so the structure's layout is the same.
class CRemoteBlock {
public:
    // Either step can fail, for instance for lack of rights; the members then stay null and Valid
    // reports it, so it must be asked before an address is used.
    CRemoteBlock(HWND hwnd, SIZE_T size) : m_size(size)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process)
            m_remote = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    // The memory must be freed while the process handle is still open, hence the order.
    ~CRemoteBlock()
    {
        if (m_remote)
            VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
        if (m_process)
            CloseHandle(m_process);
    }
    // Copying would free the same remote memory and close the same handle twice.
    CRemoteBlock(const CRemoteBlock&) = delete;
    CRemoteBlock& operator=(const CRemoteBlock&) = delete;

    bool Valid() const { return m_remote != nullptr; }
    // The address has a meaning in the other process alone; it is passed in messages and to Write
    // and Read, never dereferenced here.
    BYTE* Address(SIZE_T offset = 0) const { return (BYTE*)m_remote + offset; }
    // The range is checked against the size allocated, so a wrong offset fails here instead of
    // touching the other program's memory next to the block.
    bool Write(SIZE_T offset, const void* data, SIZE_T size) const
    {
        return offset + size <= m_size && WriteProcessMemory(m_process, Address(offset), data, size, nullptr);
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) const
    {
        return offset + size <= m_size && ReadProcessMemory(m_process, Address(offset), data, size, nullptr);
    }

private:
    HANDLE m_process = nullptr;
    void* m_remote = nullptr;
    SIZE_T m_size;
};

// A 32-bit probe on 64-bit Windows runs under WOW64, and so does every 32-bit program.
bool SameBitness(HWND hwnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    // On a 32-bit system both stay FALSE and are equal; on a 64-bit one, TRUE marks a 32-bit
    // process, so equality means the same structure layout.
    BOOL mine = FALSE, theirs = FALSE;
    IsWow64Process(GetCurrentProcess(), &mine);
    IsWow64Process(process, &theirs);
    CloseHandle(process);
    return mine == theirs;
}

// List view rows: index, selected, text of the first column, state image (1 unchecked,
// 2 checked for check boxes, 0 none), then the texts of the other columns.
int ListViewItems(HWND list)
{
    const int kTextChars = 1024;
    if (!SameBitness(list)) {
        Error("the list view belongs to a 64-bit process; this probe reads those of 32-bit ones");
        return kUsage;
    }
    // One block for the whole list: the item structure lies at offset 0 and the text buffer right
    // behind it, at sizeof(LVITEMW).
    CRemoteBlock block(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    if (!block.Valid()) {
        Error("cannot reach the list view's process (error %lu)", GetLastError());
        return kNotFound;
    }
    DWORD_PTR count = 0, header = 0, columns = 0;
    if (!SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &count))
        return kNotFound;
    SendMessageTimeoutW(list, LVM_GETHEADER, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &header);
    if (header)
        SendMessageTimeoutW((HWND)header, HDM_GETITEMCOUNT, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &columns);
    // A list view without a header, or whose header does not answer or reports an error, is read
    // as having one column.
    if ((LONG_PTR)columns < 1)
        columns = 1;
    for (DWORD_PTR i = 0; i < count; ++i) {
        std::vector<std::wstring> texts;
        for (DWORD_PTR c = 0; c < columns; ++c) {
            LVITEMW item;
            ZeroMemory(&item, sizeof(item));
            item.iSubItem = (int)c;
            // This pointer is followed by the list view in its own process, so it must be the
            // remote address and not that of the local buffer.
            item.pszText = (LPWSTR)block.Address(sizeof(LVITEMW));
            item.cchTextMax = kTextChars;
            wchar_t text[kTextChars] = {0};
            DWORD_PTR length = 0;
            // For each cell the structure goes over, the list view fills the remote text, and the
            // text comes back. Any failing step ends the command with 1; rows printed before
            // remain in the output.
            if (!block.Write(0, &item, sizeof(item)) ||
                !SendMessageTimeoutW(list, LVM_GETITEMTEXTW, i, (LPARAM)block.Address(), SMTO_BLOCK, kSendTimeoutMs,
                                     &length) ||
                !block.Read(sizeof(LVITEMW), text, sizeof(text)))
                return kNotFound;
            text[kTextChars - 1] = 0;
            texts.push_back(text);
        }
        // Stays 0 if the question is not answered, and the row is then shown as unselected and
        // without a state image.
        DWORD_PTR state = 0;
        SendMessageTimeoutW(list, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_STATEIMAGEMASK, SMTO_BLOCK,
                            kSendTimeoutMs, &state);
        // The state image index sits in bits 12 to 15 of the state, so 0x2000 gives 2.
        std::string line = Dec((long long)i) + "\t" + ((state & LVIS_SELECTED) ? "1" : "0") + "\t" + Escape(texts[0]) +
                           "\t" + Dec((long long)((state & LVIS_STATEIMAGEMASK) >> 12));
        for (size_t c = 1; c < texts.size(); ++c)
            line += "\t" + Escape(texts[c]);
        Line(line);
    }
    return kOk;
}

// Items of a list box or a combo box: index, selected, text; list views add more fields.
int CmdItems(const CArgs& args)
{
    HWND target = nullptr;
    int rc = Target(args, 0, true, &target);
    if (rc != kOk)
        return rc;
    std::wstring cls = ClassOf(target);
    if (_wcsicmp(cls.c_str(), WC_LISTVIEWW) == 0)
        return ListViewItems(target);
    // List views have been dealt with above; what is left must have exactly one of the two class
    // names, compared without case, because the messages below would mean something else to
    // another control.
    bool combo = _wcsicmp(cls.c_str(), L"ComboBox") == 0;
    if (!combo && _wcsicmp(cls.c_str(), L"ListBox") != 0) {
        Error("items reads list boxes, combo boxes and list views, not %s", ToUtf8(cls).c_str());
        return kUsage;
    }
    UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT, getLen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
         getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
    // -1 stands for no selection and equals no index, so a combo box without a selection, or one
    // that does not answer, marks no item.
    DWORD_PTR count = 0, selected = (DWORD_PTR)-1;
    if (!SendMessageTimeoutW(target, getCount, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &count))
        return kNotFound;
    if (combo)
        SendMessageTimeoutW(target, CB_GETCURSEL, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &selected);
    // An error count of -1 is a huge unsigned number, and the signed test keeps the loop from
    // running on it.
    for (DWORD_PTR i = 0; i < count && (LONG_PTR)count > 0; ++i) {
        DWORD_PTR length = 0, sel = 0;
        SendMessageTimeoutW(target, getLen, i, 0, SMTO_BLOCK, kSendTimeoutMs, &length);
        // A failed length query gives 0 or a negative value, and the buffer then has just two
        // zeroed characters; otherwise it has room for the terminator and one more.
        std::vector<wchar_t> buf((LONG_PTR)length > 0 ? length + 2 : 2, 0);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(target, getText, i, (LPARAM)buf.data(), SMTO_BLOCK, kSendTimeoutMs, &ignored);
        // A combo box has one selection, asked for once above, while a list box may have several,
        // so its items are asked one by one.
        if (combo)
            sel = selected == i;
        else
            SendMessageTimeoutW(target, LB_GETSEL, i, 0, SMTO_BLOCK, kSendTimeoutMs, &sel);
        Line(Dec((long long)i) + "\t" + ((LONG_PTR)sel > 0 ? "1" : "0") + "\t" + Escape(buf.data()));
    }
    return kOk;
}

int CmdPs(const CArgs& args)
{
    const std::wstring* exe = args.Get(L"exe");
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return kNotFound;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool any = false;
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
        if (exe && !SameExe(entry.szExeFile, *exe))
            continue;
        any = true;
        Line(Dec(entry.th32ProcessID) + "\t" + Dec(entry.th32ParentProcessID) + "\t" + Dec(entry.cntThreads) + "\t" +
             Escape(entry.szExeFile));
    }
    CloseHandle(snap);
    // With --exe the exit code tells whether such a process runs; without it the listing itself is
    // the success.
    return (any || !exe) ? kOk : kNotFound;
}

// Wine leaves GetProcessHandleCount at 0; the system handle table is the other way to
// count, and it is what Wine does keep. -1 when neither answers.
long long HandleCount(HANDLE process, DWORD pid)
{
    // A count of 0 is not believed, since a process that runs has handles, and leads to the second
    // way.
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count > 0)
        return count;
    typedef LONG(WINAPI * QueryFn)(ULONG, PVOID, ULONG, PULONG);
    QueryFn query = (QueryFn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
    if (!query)
        return -1;
    // Laid out as the records of the handle table are in a 32-bit process; the entries are read in
    // place, so the order and width of the fields matter.
    struct CEntry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    const ULONG kSystemHandleInformation = 16;
    const LONG kInfoLengthMismatch = (LONG)0xC0000004;
    std::vector<BYTE> buf(1 << 16);
    LONG status;
    // Asks again with a larger buffer as long as the table does not fit. The extra 4096 bytes
    // allow for handles opened between two calls, and if the reported need is no larger than the
    // buffer, the size doubles. Above 64 MB it gives up.
    for (;;) {
        ULONG needed = 0;
        status = query(kSystemHandleInformation, buf.data(), (ULONG)buf.size(), &needed);
        if (status != kInfoLengthMismatch || buf.size() > (64u << 20))
            break;
        buf.resize(needed > buf.size() ? needed + 4096 : buf.size() * 2);
    }
    if (status < 0)
        return -1;
    ULONG entries = *(const ULONG*)buf.data();
    // The entries follow the count at the next pointer-aligned place, which is four bytes in for a
    // 32-bit build.
    const CEntry* entry = (const CEntry*)(buf.data() + sizeof(ULONG_PTR));
    long long mine = 0;
    // The count comes from the system, but the loop also stops at the end of the buffer, should
    // the two not agree.
    for (ULONG i = 0; i < entries && (const BYTE*)(entry + i + 1) <= buf.data() + buf.size(); ++i)
        if (entry[i].ownerPid == pid)
            ++mine;
    return mine > 0 ? mine : -1;
}

// Wine's ntdll exports this function and that of Windows does not, which makes its presence the
// usual test.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

int CmdProcinfo(const CArgs& args)
{
    long long pid = 0;
    if (args.pos.empty() || !ParseInt(args.pos[0], &pid) || pid <= 0) {
        Error("usage: procinfo PID");
        return kUsage;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, (DWORD)pid);
    if (!process) {
        Error("cannot open process %lld (error %lu)", pid, GetLastError());
        return kNotFound;
    }
    // Must run before the process handle is closed, as must the memory and GUI queries below.
    long long handles = HandleCount(process, (DWORD)pid);
    PROCESS_MEMORY_COUNTERS mem;
    // Zeroed first, so that the memory lines read 0 if the query fails; the command still succeeds
    // and prints all six lines.
    ZeroMemory(&mem, sizeof(mem));
    mem.cb = sizeof(mem);
    GetProcessMemoryInfo(process, &mem, sizeof(mem));
    // Wine answers 0 for every process; say "unknown" rather than a count that cannot grow.
    long long gdi = UnderWine() ? -1 : (long long)GetGuiResources(process, GR_GDIOBJECTS);
    long long user = UnderWine() ? -1 : (long long)GetGuiResources(process, GR_USEROBJECTS);
    CloseHandle(process);
    Line("handles\t" + Dec(handles));
    Line("working_set\t" + Dec((long long)mem.WorkingSetSize));
    Line("peak_working_set\t" + Dec((long long)mem.PeakWorkingSetSize));
    Line("private_bytes\t" + Dec((long long)mem.PagefileUsage));
    Line("gdi_objects\t" + Dec(gdi));
    Line("user_objects\t" + Dec(user));
    return kOk;
}

// Splits the path at the first backslash and compares the root without case. A path with no
// backslash opens the root key itself, and an unknown root gives false like a key that cannot be
// opened. On success the caller closes the key.
bool OpenRegKey(const std::wstring& path, bool view64, HKEY* key)
{
    static const struct {
        const wchar_t* name;
        HKEY root;
    } roots[] = {{L"HKLM", HKEY_LOCAL_MACHINE},      {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {L"HKCU", HKEY_CURRENT_USER},       {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {L"HKCR", HKEY_CLASSES_ROOT},       {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {L"HKU", HKEY_USERS},               {L"HKEY_USERS", HKEY_USERS}};
    size_t slash = path.find(L'\\');
    std::wstring rootName = path.substr(0, slash), sub = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
    for (const auto& r : roots) {
        if (_wcsicmp(rootName.c_str(), r.name) == 0) {
            // Without the flag the key is opened in the default view of this process.
            REGSAM sam = KEY_READ | (view64 ? KEY_WOW64_64KEY : 0);
            return RegOpenKeyExW(r.root, sub.c_str(), 0, sam, key) == ERROR_SUCCESS;
        }
    }
    return false;
}

// The data buffer may be longer than the value, so size, in bytes, says how much is real. Callers
// add four zero bytes.
std::string RegData(DWORD type, const std::vector<BYTE>& data, DWORD size)
{
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::wstring text((const wchar_t*)data.data(), size / sizeof(wchar_t));
        // A stored string may have one terminator, several or none, so all zeros at the end are
        // dropped and the three forms print the same.
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        return Escape(text);
    }
    case REG_MULTI_SZ: {
        // Items are joined by "\x00" once escaped, so the line stays one line.
        std::wstring text((const wchar_t*)data.data(), size / sizeof(wchar_t));
        // Removes the last item's terminator and the one that ends the list, while the zeros
        // between items stay: items a and b are printed as a\x00b.
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        return Escape(text);
    }
    case REG_DWORD:
        // A value shorter than its type calls for is shown as 0 instead of being read past its
        // end.
        return Dec(size >= 4 ? *(const DWORD*)data.data() : 0);
    case REG_QWORD:
        return Dec(size >= 8 ? *(const long long*)data.data() : 0);
    // Other types are printed as two hex digits per byte, the form regset takes for REG_BINARY;
    // empty data gives an empty field.
    default: {
        std::string hex;
        char buf[4];
        for (DWORD i = 0; i < size; ++i) {
            snprintf(buf, sizeof(buf), "%02x", data[i]);
            hex += buf;
        }
        return hex;
    }
    }
}

const char* RegTypeName(DWORD type)
{
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_DWORD: return "REG_DWORD";
    case REG_QWORD: return "REG_QWORD";
    case REG_BINARY: return "REG_BINARY";
    case REG_NONE: return "REG_NONE";
    default: return "REG_OTHER";
    }
}

// Reads the registry as the programs under test see it: this probe is a 32-bit program
// like them, so HKLM\Software is the redirected 32-bit view unless --view64 is given.
int CmdReg(const CArgs& args)
{
    if (args.pos.empty()) {
        Error("usage: reg KEY [VALUE] [--view64]");
        return kUsage;
    }
    HKEY key = nullptr;
    if (!OpenRegKey(args.pos[0], args.Has(L"view64"), &key))
        return kNotFound;
    int rc = kOk;
    // With a value name, its type and data make up the line; without one, all values are listed,
    // each preceded by its name.
    if (args.pos.size() >= 2) {
        DWORD type = 0, size = 0;
        // The first query passes no buffer and just learns the size; the second one fetches the
        // data.
        if (RegQueryValueExW(key, args.pos[1].c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            rc = kNotFound;
        } else {
            std::vector<BYTE> data(size + 4, 0);
            RegQueryValueExW(key, args.pos[1].c_str(), nullptr, &type, data.data(), &size);
            Line(std::string(RegTypeName(type)) + "\t" + RegData(type, data, size));
        }
    } else {
        for (DWORD i = 0;; ++i) {
            wchar_t name[16384];
            // Value names have at most 16383 characters, so the buffer holds any of them with its
            // terminator.
            DWORD nameLen = 16384, type = 0, size = 0;
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                break;
            std::vector<BYTE> data(size + 4, 0);
            // The first call replaced this with the length of the name, without the terminator;
            // left like that, the second call would find the buffer too small.
            nameLen = 16384;
            RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data.data(), &size);
            // The default value of a key has an empty name, so its line begins with a tab.
            Line(Escape(name) + "\t" + RegTypeName(type) + "\t" + RegData(type, data, size));
        }
    }
    RegCloseKey(key);
    return rc;
}

// Lists the direct subkeys by name, one level deep; a key without any prints nothing and succeeds,
// while one that cannot be opened gives 1.
int CmdRegKeys(const CArgs& args)
{
    if (args.pos.empty()) {
        Error("usage: regkeys KEY [--view64]");
        return kUsage;
    }
    HKEY key = nullptr;
    if (!OpenRegKey(args.pos[0], args.Has(L"view64"), &key))
        return kNotFound;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Key names have at most 255 characters. The length is set again in each round because the
        // call overwrites it.
        DWORD nameLen = 256;
        if (RegEnumKeyExW(key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Line(Escape(name));
    }
    RegCloseKey(key);
    return kOk;
}

// Writes a value the way a test prepares settings: in the programs' view of the registry.
int CmdRegSet(const CArgs& args)
{
    if (args.pos.size() < 4) {
        Error("usage: regset KEY NAME REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY DATA [--view64]");
        return kUsage;
    }
    const std::wstring &path = args.pos[0], &name = args.pos[1], &type = args.pos[2], &data = args.pos[3];
    // The data is fully converted before the registry is touched, so a bad argument leaves no
    // half-made key behind.
    std::vector<BYTE> bytes;
    DWORD regType;
    if (type == L"REG_SZ" || type == L"REG_EXPAND_SZ") {
        regType = type == L"REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        // The terminator is stored with the string, as the registry expects: "ab" becomes 6 bytes.
        bytes.assign((const BYTE*)data.c_str(), (const BYTE*)(data.c_str() + data.size() + 1));
    } else if (type == L"REG_DWORD") {
        long long v = 0;
        if (!ParseInt(data, &v)) {
            Error("bad number");
            return kUsage;
        }
        // Keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF.
        DWORD d = (DWORD)v;
        regType = REG_DWORD;
        bytes.assign((const BYTE*)&d, (const BYTE*)&d + 4);
    } else if (type == L"REG_BINARY") {
        regType = REG_BINARY;
        if (data.size() % 2) {
            Error("binary data is pairs of hex digits");
            return kUsage;
        }
        // Two digits make one byte: "0aff" gives 0x0A and 0xFF. An empty text skips the loop and
        // writes a value without data.
        for (size_t i = 0; i < data.size(); i += 2) {
            long long v = 0;
            if (!ParseInt(L"0x" + data.substr(i, 2), &v)) {
                Error("binary data is pairs of hex digits");
                return kUsage;
            }
            bytes.push_back((BYTE)v);
        }
    } else {
        Error("unknown type");
        return kUsage;
    }
    size_t slash = path.find(L'\\');
    HKEY root = nullptr;
    std::wstring rootName = path.substr(0, slash);
    if (_wcsicmp(rootName.c_str(), L"HKLM") == 0 || _wcsicmp(rootName.c_str(), L"HKEY_LOCAL_MACHINE") == 0)
        root = HKEY_LOCAL_MACHINE;
    else if (_wcsicmp(rootName.c_str(), L"HKCU") == 0 || _wcsicmp(rootName.c_str(), L"HKEY_CURRENT_USER") == 0)
        root = HKEY_CURRENT_USER;
    // Writing is limited to these two roots, and a path without a subkey is refused, so no value
    // is put directly under a root.
    if (!root || slash == std::wstring::npos) {
        Error("KEY starts with HKLM\\ or HKCU\\");
        return kUsage;
    }
    HKEY key = nullptr;
    REGSAM sam = KEY_SET_VALUE | (args.Has(L"view64") ? KEY_WOW64_64KEY : 0);
    // Opens the key or creates it along with the levels above it, so a test need not prepare the
    // path.
    LONG err = RegCreateKeyExW(root, path.substr(slash + 1).c_str(), 0, nullptr, 0, sam, nullptr, &key, nullptr);
    if (err == ERROR_SUCCESS) {
        err = RegSetValueExW(key, name.c_str(), 0, regType, bytes.data(), (DWORD)bytes.size());
        RegCloseKey(key);
    }
    if (err != ERROR_SUCCESS) {
        Error("cannot write the value (error %ld)", err);
        return kNotFound;
    }
    return kOk;
}

// With a name it deletes that one value, without one the key and all that lies below it. Deleting
// something that does not exist gives 1.
int CmdRegDel(const CArgs& args)
{
    if (args.pos.empty()) {
        Error("usage: regdel KEY [NAME] [--view64]");
        return kUsage;
    }
    const std::wstring& path = args.pos[0];
    size_t slash = path.find(L'\\');
    HKEY root = nullptr;
    std::wstring rootName = path.substr(0, slash);
    if (_wcsicmp(rootName.c_str(), L"HKLM") == 0 || _wcsicmp(rootName.c_str(), L"HKEY_LOCAL_MACHINE") == 0)
        root = HKEY_LOCAL_MACHINE;
    else if (_wcsicmp(rootName.c_str(), L"HKCU") == 0 || _wcsicmp(rootName.c_str(), L"HKEY_CURRENT_USER") == 0)
        root = HKEY_CURRENT_USER;
    // The backslash is required, so a bare root name cannot be taken for the key to delete.
    if (!root || slash == std::wstring::npos) {
        Error("KEY starts with HKLM\\ or HKCU\\");
        return kUsage;
    }
    REGSAM view = args.Has(L"view64") ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    HKEY key = nullptr;
    LONG err;
    if (args.pos.size() >= 2) {
        err = RegOpenKeyExW(root, path.substr(slash + 1).c_str(), 0, KEY_SET_VALUE | view, &key);
        if (err == ERROR_SUCCESS) {
            err = RegDeleteValueW(key, args.pos[1].c_str());
            RegCloseKey(key);
        }
    } else {
        err = RegDeleteTreeW(root, path.substr(slash + 1).c_str());
    }
    return err == ERROR_SUCCESS ? kOk : kNotFound;
}

// Tells the user the order of the output fields as well as the arguments, so it has to change
// together with the commands.
const char kUsageText[] =
    "usage: pwtprobe COMMAND ...\n"
    "  list [FILTER]                           top-level windows: HWND CLASS TITLE VISIBLE L,T,R,B PID\n"
    "                                          ENABLED ICONIC OWNER FOREGROUND\n"
    "  find FILTER [--timeout-ms N] [--all]    waits for a matching window, prints its handle\n"
    "       FILTER: --title T --title-contains T --class C --exe NAME --pid N --visible --hidden\n"
    "  info HWND                               one line as in list\n"
    "  foreground                              the foreground window, as in list\n"
    "  text HWND [ID]                          text of the window or of its control ID\n"
    "  font stock                              FACE HEIGHT CHARSET of the stock GUI font\n"
    "  texts HWND                              every child: ID CLASS TEXT VISIBLE L,T,R,B HWND ENABLED\n"
    "  wait-text HWND ID --equals T|--contains T|--not T [--timeout-ms N]\n"
    "  click HWND ID [--wm-command] [--force]  presses a button (BM_CLICK) or sends its command\n"
    "  close HWND                              posts WM_CLOSE\n"
    "  rect HWND [ID]                          L T R B on screen, client origin X Y, client W H\n"
    "  ping HWND [--timeout-ms N]              does the window answer; prints the time taken\n"
    "  dpi [HWND]                              the screen's LOGPIXELSY, the window's DPI (0: no such call)\n"
    "  iconsize HWND ID                        W H of the icon a static control shows\n"
    "  sysmenu HWND close|minimize|maximize|restore|NUMBER\n"
    "  key HWND VK                             key press to the focused control of the window\n"
    "  mouse X Y left|right|double             a click of the mouse at a point of the screen\n"
    "  wait HWND gone|visible|hidden|enabled|disabled [--id ID] [--timeout-ms N]\n"
    "  wait-gone HWND [--timeout-ms N]\n"
    "  settext HWND ID TEXT                    WM_SETTEXT\n"
    "  send|post HWND ID|- MSG [WPARAM [LPARAM]]  a message with numeric parameters\n"
    "  items HWND ID                           list or combo box items: INDEX SELECTED TEXT; list view rows:\n"
    "                                          INDEX SELECTED TEXT STATEIMAGE SUBITEM-TEXTS...\n"
    "  ps [--exe NAME]                         processes: PID PARENT THREADS EXE\n"
    "  procinfo PID                            handles, working set, GDI and USER objects (-1: unknown)\n"
    "  reg KEY [VALUE] [--view64]              values: NAME TYPE DATA (with VALUE: TYPE DATA)\n"
    "  regkeys KEY [--view64]                  subkey names\n"
    "  regset KEY NAME TYPE DATA [--view64]    TYPE REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY (hex)\n"
    "  regdel KEY [NAME] [--view64]            deletes a value, or the key with its subkeys\n"
    "exit code: 0 success, 1 not found or timed out, 2 usage error\n";

// Pairs a name with a function that takes the parsed arguments and returns the exit code.
struct CCommand {
    const wchar_t* name;
    int (*run)(const CArgs&);
};

// Searched from the top with an exact, case-sensitive comparison. CmdWait and CmdSend take a
// second parameter and serve two names each, so small lambdas fix it and give them the common
// signature.
const CCommand kCommands[] = {
    {L"list", CmdList},
    {L"find", CmdFind},
    {L"info", CmdInfo},
    {L"foreground", CmdForeground},
    {L"text", CmdText},
    {L"texts", CmdTexts},
    {L"font", CmdFont},
    {L"wait-text", CmdWaitText},
    {L"click", CmdClick},
    {L"close", CmdClose},
    {L"rect", CmdRect},
    {L"ping", CmdPing},
    {L"dpi", CmdDpi},
    {L"iconsize", CmdIconSize},
    {L"sysmenu", CmdSysmenu},
    {L"key", CmdKey},
    {L"mouse", CmdMouse},
    {L"wait", [](const CArgs& a) { return CmdWait(a, nullptr); }},
    {L"wait-gone", [](const CArgs& a) { return CmdWait(a, L"gone"); }},
    {L"settext", CmdSetText},
    {L"send", [](const CArgs& a) { return CmdSend(a, false); }},
    {L"post", [](const CArgs& a) { return CmdSend(a, true); }},
    {L"items", CmdItems},
    {L"ps", CmdPs},
    {L"procinfo", CmdProcinfo},
    {L"reg", CmdReg},
    {L"regkeys", CmdRegKeys},
    {L"regset", CmdRegSet},
    {L"regdel", CmdRegDel},
};

} // namespace

// Coordinates in physical pixels: a probe left unaware of the DPI would be handed
// rectangles scaled to 96 DPI for the windows of programs that are aware of it.
static void BecomeDpiAware()
{
    // The functions are looked up by name because older systems lack one or both; if neither is
    // there, the process goes on as it is.
    HMODULE user = GetModuleHandleW(L"user32.dll");
    typedef BOOL(WINAPI * SetContextFn)(HANDLE);
    typedef BOOL(WINAPI * SetAwareFn)(void);
    if (SetContextFn context = (SetContextFn)(void*)GetProcAddress(user, "SetProcessDpiAwarenessContext")) {
        // The contexts are tried in this order, and a system that does not know the first may
        // accept the second. If both are refused, the older call below gets its turn.
        if (context((HANDLE)(LONG_PTR)-4) || context((HANDLE)(LONG_PTR)-2))
            return;
    }
    if (SetAwareFn aware = (SetAwareFn)(void*)GetProcAddress(user, "SetProcessDPIAware"))
        aware();
}

int main()
{
    // In text mode each newline would be written with a carriage return before it; this must be
    // set before anything is printed.
    _setmode(_fileno(stdout), _O_BINARY);
    // Has to come before any window or screen call, since the awareness decides which coordinates
    // those calls return.
    BecomeDpiAware();
    int argc = 0;
    // The arguments are taken from the wide command line, because those of a plain main have gone
    // through the ANSI code page and could have lost characters of a title.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        fputs(kUsageText, stderr);
        return kUsage;
    }
    // Stays at the usage code if no command matches, so asking for help also ends with 2, though
    // without the error message.
    int rc = kUsage;
    bool known = false;
    for (const CCommand& c : kCommands) {
        if (wcscmp(argv[1], c.name) == 0) {
            known = true;
            CArgs args;
            // A failed split has already printed its own message, and the command is then not run
            // at all.
            rc = SplitArgs(argc, argv, 2, &args) ? c.run(args) : kUsage;
            break;
        }
    }
    if (!known) {
        if (wcscmp(argv[1], L"--help") != 0 && wcscmp(argv[1], L"help") != 0)
            Error("unknown command");
        fputs(kUsageText, stderr);
    }
    fflush(stdout);
    LocalFree(argv);
    return rc;
}
