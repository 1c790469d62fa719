// Shows one dialog template of a language module the way the programs fill
// it, then checks what a screenshot cannot be trusted to show: that every
// text fits its control and that no two visible controls overlap.
//
//   dlgview.exe MODULE DIALOG VARIANT REPORT DONE
//
// It writes "READY left top right bottom" and any problems to REPORT, keeps
// the window up until the file DONE exists (or 60 s passed) and exits with
// the number of problems.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/pwtres.h"

namespace {

HMODULE g_module;
int g_dialog;
std::string g_variant;
std::string g_report;
std::string g_done;
// Raised by Problem alone; main returns it as the exit code.
int g_problems;
DWORD g_started;
bool g_ready;
HFONT g_messageFont;
// The whole report so far. It stays in memory until FlushReport writes it out.
std::string g_log;

// Adds one line to the log in memory; text beyond 1023 characters is cut off by vsnprintf.
void Report(const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    g_log += line;
    g_log += "\n";
}

// Like Report, but marks the line and counts it, so a call here also changes the exit code.
void Problem(const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    g_log += "PROBLEM ";
    g_log += line;
    g_log += "\n";
    ++g_problems;
}

// Rewrites the file from the start with the complete log. A second call therefore repeats the
// earlier lines and adds the new ones, and a reader finds READY still there after DONE is written.
// A file that cannot be opened is passed over silently.
void FlushReport() {
    FILE* f = fopen(g_report.c_str(), "wb");
    if (!f) return;
    fwrite(g_log.data(), 1, g_log.size(), f);
    fclose(f);
}

// An id without a string gives an empty result, which CheckFit passes over; this lets the callers
// walk whole id ranges that may have gaps.
std::string Str(int id) {
    char buf[2048];
    int n = LoadStringA(g_module, id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

std::string ClassOf(HWND w) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w) {
    char buf[2048] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

// Height and width a text needs in a control's font.
SIZE Measure(HWND w, const std::string& text, UINT flags, int width) {
    HDC dc = GetDC(w);
    // A control that was never given a font answers null, and the default GUI font is measured
    // instead.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    // With DT_CALCRECT nothing is drawn and the rectangle is resized. Word-broken text keeps the
    // given width and grows downwards, becoming wider only when a single word does not fit;
    // single-line text gets its natural width whatever was passed in.
    RECT r = {0, 0, width, 0};
    DrawTextA(dc, text.c_str(), -1, &r, flags | DT_CALCRECT);
    // The font belongs to the control, so it is only deselected here and not deleted.
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

// Does TEXT fit control W as W would draw it?
void CheckFit(HWND w, const std::string& text, const char* what) {
    if (text.empty()) return;
    RECT rc;
    GetClientRect(w, &rc);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    int width = rc.right, height = rc.bottom;
    LONG style = GetWindowLongA(w, GWL_STYLE);
    std::string cls = ClassOf(w);
    int id = GetDlgCtrlID(w);
    if (_stricmp(cls.c_str(), "Static") == 0) {
        int type = style & SS_TYPEMASK;
        // The other static types show icons, bitmaps, frames or owner-drawn content, for which a
        // text measurement says nothing.
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return;
        UINT flags = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        // These two styles keep the text on one line. The others wrap, so they may use the full
        // height of the control.
        bool single = type == SS_LEFTNOWORDWRAP || (style & SS_ENDELLIPSIS);
        SIZE need = Measure(w, text, flags | (single ? DT_SINGLELINE : DT_WORDBREAK), width);
        // The width matters for wrapped text too: one word longer than the line widens the
        // measured rectangle.
        if (need.cx > width || need.cy > height)
            Problem("%d %s: \"%s\" needs %ldx%ld, has %dx%d", id, what, text.c_str(), need.cx, need.cy, width, height);
        return;
    }
    if (_stricmp(cls.c_str(), "Button") == 0) {
        int type = style & BS_TYPEMASK;
        SIZE need = Measure(w, text, DT_SINGLELINE, width);
        // The part of the width left for text once the button's own decoration is taken off. With
        // an edge of 2 pixels a push button loses 2 * 2 + 6 = 10, so one 75 pixels wide has room
        // for 65.
        int room = width;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            room -= 2 * GetSystemMetrics(SM_CXEDGE) + 6;
        else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                 type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        else if (type == BS_GROUPBOX)
            room -= 16;
        else if (type == BS_OWNERDRAW)
            room -= 7 + 13 + 7;  // margin and arrow of the detail button
        if (need.cx > room || need.cy > height)
            Problem("%d %s: \"%s\" needs %ld px, has %d", id, what, text.c_str(), need.cx, room);
    }
}

// Compares each pair of visible children once, in screen coordinates. Controls that only touch do
// not count, because the right and bottom edges of a RECT are exclusive: 10..50 and 50..90 share
// no pixel.
void CheckOverlaps(HWND dlg) {
    struct Item {
        HWND w;
        RECT r;
        bool group;
    };
    std::vector<Item> items;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // IsWindowVisible also depends on the parent, so a child is collected only while the
        // dialog itself is visible.
        if (!IsWindowVisible(c)) continue;
        Item it;
        it.w = c;
        GetWindowRect(c, &it.r);
        it.group = _stricmp(ClassOf(c).c_str(), "Button") == 0 &&
                   (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        items.push_back(it);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            RECT x;
            if (!IntersectRect(&x, &items[i].r, &items[j].r)) continue;
            // A group box frames the controls inside it.
            if (items[i].group || items[j].group) {
                // If both are group boxes, the earlier one in z-order is taken as the frame.
                const Item& g = items[i].group ? items[i] : items[j];
                const Item& o = items[i].group ? items[j] : items[i];
                RECT u;
                UnionRect(&u, &g.r, &o.r);
                // The union equals the group's rectangle only when the other control lies wholly
                // inside. For a group spanning 10..200, a control at 20..180 leaves the union at
                // 10..200 and is accepted; one at 20..210 stretches it to 210 and is reported.
                if (EqualRect(&u, &g.r)) continue;
            }
            Problem("controls %d and %d overlap", GetDlgCtrlID(items[i].w), GetDlgCtrlID(items[j].w));
        }
    }
}

// Checks the texts the controls hold at this moment, so it has to run after the fill functions and
// layout changes. Hidden controls are left out of both the fit and the overlap check.
void CheckAllChildren(HWND dlg) {
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) CheckFit(c, TextOf(c), "text");
    CheckOverlaps(dlg);
}

// ---------------------------------------------------------------------------
// Stand-ins for the program's own drawing, so that the screenshot shows
// what a user sees rather than empty frames.

struct Picture {
    int bitmap;
    // Icon id drawn over the bitmap; 0 means no overlay.
    int overlay;
};
Picture g_picture;
// The original window procedure, shared by the subclassed controls, which must therefore be of one
// window class.
WNDPROC g_staticProc;
// Fill level in percent, indexed directly by control id, so the ids of the level bars must be
// below 1000.
int g_levels[1000];

// Paints the printer picture or a level bar, chosen by control id, and hands other messages to the
// original procedure. BeginPaint and EndPaint must stay paired: they validate the window, and
// without them WM_PAINT would keep coming back.
LRESULT CALLBACK PictureProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return CallWindowProcA(g_staticProc, w, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    int id = GetDlgCtrlID(w);
    RECT rc;
    GetClientRect(w, &rc);
    if (id == IDC_PRINTER_PICTURE) {
        HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(g_module, MAKEINTRESOURCEA(g_picture.bitmap), IMAGE_BITMAP, 0, 0, 0));
        HDC mem = CreateCompatibleDC(dc);
        // A bitmap cannot be deleted while it is selected into a DC, hence the old object goes
        // back in before DeleteObject.
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, 0, 0, 75, 60, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        if (g_picture.overlay) {
            // Loaded at 75 x 60 to cover the bitmap exactly; the zero sizes in DrawIconEx then
            // mean the icon's own size.
            HICON icon = static_cast<HICON>(LoadImageA(g_module, MAKEINTRESOURCEA(g_picture.overlay), IMAGE_ICON, 75, 60, 0));
            DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
            DestroyIcon(icon);
        }
    } else {
        int level = g_levels[id];
        RECT fill = rc, empty = rc;
        // Multiplying first keeps the integer division useful: 120 pixels at 35 percent give 4200
        // / 100 = 42 filled and 78 empty, while 35 / 100 alone would be 0.
        fill.right = rc.left + (rc.right - rc.left) * level / 100;
        empty.left = fill.right;
        COLORREF c = id == IDC_TONER_LEVEL ? RGB(0, 0, 0) : RGB(0, 255, 0);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &fill, b);
        DeleteObject(b);
        b = CreateSolidBrush(id == IDC_TONER_LEVEL ? RGB(128, 128, 128) : RGB(255, 255, 255));
        FillRect(dc, &empty, b);
        DeleteObject(b);
        if (id == IDC_SECOND_LEVEL) {
            // The masked bar: the bar shows through the magenta of bitmap 585.
            HBITMAP mask = static_cast<HBITMAP>(LoadImageA(g_module, MAKEINTRESOURCEA(IDB_SECOND_MASK), IMAGE_BITMAP, 0, 0, 0));
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, mask);
            // The mask must be drawn after both fills, since its magenta pixels are not copied and
            // leave what is already there.
            TransparentBlt(dc, 0, 0, 60, 15, mem, 0, 0, 60, 15, RGB(255, 0, 255));
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(mask);
        }
    }
    EndPaint(w, &ps);
    return 0;
}

// Routes a control's messages through PictureProc. A dialog without that control is left as it is,
// and only the first original procedure is kept.
void Subclass(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PictureProc)));
    if (!g_staticProc) g_staticProc = old;
}

// Loads the icon at the requested pixel size, so a resource with several sizes supplies the best
// match for it.
void SetIcon(HWND dlg, int control, int icon, int size) {
    HICON h = static_cast<HICON>(LoadImageA(g_module, MAKEINTRESOURCEA(icon), IMAGE_ICON, size, size, 0));
    SendDlgItemMessageA(dlg, control, STM_SETICON, reinterpret_cast<WPARAM>(h), 0);
}

// A control missing from the template is ignored, so callers need not test for it.
void Show(HWND dlg, int id, bool show) {
    HWND c = GetDlgItem(dlg, id);
    if (c) ShowWindow(c, show ? SW_SHOW : SW_HIDE);
}

// Every text the status window may put into a control must fit it; the
// screenshot shows one status, this checks all of them.
void CheckStatusTexts(HWND dlg) {
    // The message font must already be set, because CheckFit measures with the font the control
    // reports. FillStatus therefore runs first.
    HWND msg = GetDlgItem(dlg, IDC_STATUS_MESSAGE);
    for (int id = IDS_MSG_FIRST; id <= IDS_MSG_LAST; ++id) {
        std::string s = Str(id);
        size_t at = s.find("%s");
        // The placeholder is replaced by a four-character sample, so that the measured width
        // includes inserted text.
        if (at != std::string::npos) s.replace(at, 2, "6123");
        CheckFit(msg, s, "status message");
    }
    HWND size = GetDlgItem(dlg, IDC_PAPER_SIZE);
    for (int id = IDS_PAPER_FIRST; id <= IDS_PAPER_LAST; ++id) CheckFit(size, Str(id), "paper size");
    CheckFit(size, Str(IDS_PAPER_UNKNOWN), "paper size");
    const int buttons[] = {IDC_PRNCONTROL_BTN_A, IDC_PRNCONTROL_BTN_B, IDC_PRNCONTROL_BTN_C};
    // Each of the three labels is tried in each of the three buttons, nine checks in total.
    // CheckFit is called directly, so buttons the variant has hidden are measured as well.
    for (int b : buttons)
        for (int t : {IDS_BTN_A, IDS_BTN_B, IDS_BTN_CANCEL}) CheckFit(GetDlgItem(dlg, b), Str(t), "button text");
    CheckFit(GetDlgItem(dlg, IDC_DETAIL_BTN), Str(IDS_DETAIL_BTN), "detail button");
    // The detail text scrolls, but a user should read it without scrolling.
    HWND detail = GetDlgItem(dlg, IDC_DETAIL_TEXT);
    RECT dr;
    GetClientRect(detail, &dr);
    // Leaves out the scroll bar and a small margin: a client width of 300 with a 17 pixel scroll
    // bar gives 279 for wrapping.
    int width = dr.right - GetSystemMetrics(SM_CXVSCROLL) - 4;
    for (int id = IDS_DETAIL_FIRST; id <= IDS_DETAIL_LAST; ++id) {
        std::string s = Str(id);
        size_t at = s.find("%s");
        // The sample list has two entries on separate lines, so a placeholder costs at least one
        // extra line of height.
        if (at != std::string::npos) s.replace(at, 2, Str(IDS_LOW_SECOND) + "\r\n" + Str(IDS_LOW_TONER));
        // CheckFit does not handle the rich edit class, so the height is measured here.
        // DT_NOPREFIX makes an ampersand count as an ordinary character.
        SIZE need = Measure(detail, s, DT_WORDBREAK | DT_NOPREFIX, width);
        if (need.cy > dr.bottom - 2)
            Problem("detail text %d needs %ld px of height, has %ld", id, need.cy, dr.bottom - 2);
    }
}

void FillStatus(HWND dlg) {
    // The message font of the status section: 12 points in the face of string 1350.
    HDC dc = GetDC(dlg);
    LOGFONTA lf = {};
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch this is -(12 * 96 / 72) = -16.
    lf.lfHeight = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dlg, dc);
    lf.lfCharSet = DEFAULT_CHARSET;
    // The face name is cut to 31 characters and a terminator, the size of the LOGFONT field.
    lstrcpynA(lf.lfFaceName, Str(IDS_FONT_FACE).c_str(), LF_FACESIZE);
    g_messageFont = CreateFontIndirectA(&lf);
    // The control uses the font without owning it, so the handle must stay valid while the dialog
    // exists.
    SendDlgItemMessageA(dlg, IDC_STATUS_MESSAGE, WM_SETFONT, reinterpret_cast<WPARAM>(g_messageFont), TRUE);

    // The caption from the template is kept and a sample printer name added to it.
    std::string title = TextOf(dlg) + " : Office Laser 2040";
    SetWindowTextA(dlg, title.c_str());
    Subclass(dlg, IDC_PRINTER_PICTURE);
    Subclass(dlg, IDC_PAPER_LEVEL);
    Subclass(dlg, IDC_TONER_LEVEL);
    Subclass(dlg, IDC_SECOND_LEVEL);
    // Set before the message loop starts, as PictureProc reads the levels at each paint.
    g_levels[IDC_PAPER_LEVEL] = 70;
    g_levels[IDC_TONER_LEVEL] = 35;
    g_levels[IDC_SECOND_LEVEL] = 80;
    SetIcon(dlg, IDC_TONER_ICON, IDI_TONER, 16);
    SetDlgItemTextA(dlg, IDC_PAPER_SIZE, Str(IDS_PAPER_A4).c_str());
    SendDlgItemMessageA(dlg, IDC_DETAIL_TEXT, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));

    std::string detail;
    // Any variant other than "detail" gets the pop-up contents, but main shortens the window only
    // for "popup".
    if (g_variant == "detail") {
        // A paper jam in the tray while printing a job of another computer,
        // with every control button the status window can offer.
        g_picture = {IDB_PRINTER_ERROR, IDI_PART_TRAY};
        SetIcon(dlg, IDC_STATUS_ICON, IDI_STATUS_JAM, 32);
        SetDlgItemTextA(dlg, IDC_STATUS_MESSAGE, Str(3035).c_str());
        detail = Str(3075);
        SetDlgItemTextA(dlg, IDC_HOST_LABEL, (TextOf(GetDlgItem(dlg, IDC_HOST_LABEL)) + "ACCOUNTING-PC").c_str());
        Show(dlg, IDC_DETAIL_BTN, false);
    } else {
        // The pop-up layout: a consumables warning with its detail list.
        g_picture = {IDB_PRINTER_WARNING, 0};
        SetIcon(dlg, IDC_STATUS_ICON, IDI_STATUS_ATTENTION, 32);
        SetDlgItemTextA(dlg, IDC_STATUS_MESSAGE, Str(3028).c_str());
        std::string d = Str(3068);
        size_t at = d.find("%s");
        // Finds the start of the line that holds the placeholder. If no line break precedes it,
        // rfind gives npos and adding 1 wraps to 0, the start of the text.
        size_t line = d.rfind('\n', at) + 1;
        // Repeats whatever precedes the placeholder on its line, so the second entry is introduced
        // like the first. In "Check:\r\n- %s" the placeholder is at 10 and its line starts at 8,
        // so "- " is put before the second name too. This relies on the text containing %s.
        std::string list = Str(IDS_LOW_SECOND) + Str(IDS_DETAIL_SEPARATOR) + d.substr(line, at - line) + Str(IDS_LOW_TONER);
        detail = d.substr(0, at) + list + d.substr(at + 2);
        SetDlgItemTextA(dlg, IDC_HOST_LABEL, "");
        Show(dlg, IDC_PRNCONTROL_BTN_A, false);
        Show(dlg, IDC_PRNCONTROL_BTN_B, false);
        Show(dlg, IDC_PRNCONTROL_BTN_C, false);
    }
    SetDlgItemTextA(dlg, IDC_DETAIL_TEXT, detail.c_str());
    SetDlgItemTextA(dlg, IDC_PRNCONTROL_BTN_A, Str(IDS_BTN_A).c_str());
    SetDlgItemTextA(dlg, IDC_PRNCONTROL_BTN_B, Str(IDS_BTN_B).c_str());
    SetDlgItemTextA(dlg, IDC_PRNCONTROL_BTN_C, Str(IDS_BTN_CANCEL).c_str());
}


// Layout 2 shows the status section alone: the window ends at the divider.
void ShowPopupLayout(HWND dlg) {
    RECT win, div;
    GetWindowRect(dlg, &win);
    GetWindowRect(GetDlgItem(dlg, IDC_DIVIDER), &div);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        // Both rectangles are in screen coordinates. The comparison includes equality, so the
        // divider itself is hidden along with what lies below it.
        if (r.top >= div.top) ShowWindow(c, SW_HIDE);
    }
    // This is the outer height, caption and frame included: a window top at 100 and a divider at
    // 340 give 240.
    SetWindowPos(dlg, nullptr, 0, 0, win.right - win.left, div.top - win.top, SWP_NOMOVE | SWP_NOZORDER);
}

// Draws the owner-drawn button as a push button face, a downward arrow and the label. The 7 pixel
// margins and the 13 pixel arrow field must agree with the 27 pixels CheckFit subtracts for
// owner-drawn buttons.
void DrawDetailButton(const DRAWITEMSTRUCT* di) {
    RECT r = di->rcItem;
    DrawFrameControl(di->hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | ((di->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
    // Centres the 7 pixel arrow block: a button 23 high gives (23 - 7) / 2 = 8.
    int top = (r.bottom - 7 - r.top) / 2;
    POINT tri[3] = {{r.left + 7 + 2, top + 1}, {r.left + 7 + 12, top + 1}, {r.left + 7 + 6, top + 7}};
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    HGDIOBJ ob = SelectObject(di->hDC, b);
    // Without a pen the triangle is filled but gets no outline.
    HGDIOBJ op = SelectObject(di->hDC, GetStockObject(NULL_PEN));
    Polygon(di->hDC, tri, 3);
    SelectObject(di->hDC, op);
    SelectObject(di->hDC, ob);
    DeleteObject(b);
    std::string text = Str(IDS_DETAIL_BTN);
    RECT t = {r.left + 7 + 13, r.top, r.right - 7, r.bottom};
    SetBkMode(di->hDC, TRANSPARENT);
    DrawTextA(di->hDC, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void FillPreferences(HWND dlg) {
    std::string title = Str(IDS_PREFS_TITLE) + " : Office Laser 2040";
    SetWindowTextA(dlg, title.c_str());
    HWND list = GetDlgItem(dlg, IDC_NOTIFY_LIST);
    // The bitmap is cut into images 16 pixels wide, and its dark blue pixels become transparent.
    HIMAGELIST states = ImageList_LoadImageA(g_module, MAKEINTRESOURCEA(IDB_NOTIFY_STATES), 16, 0, RGB(0, 0, 128),
                                             IMAGE_BITMAP, 0);
    ListView_SetImageList(list, states, LVSIL_SMALL);
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    std::string h0 = Str(IDS_NOTIFY_COL_ITEM), h1 = Str(IDS_NOTIFY_COL_CHOICE);
    // The structure wants a writable pointer, so the strings are held in local variables that
    // outlive the messages.
    col.pszText = &h0[0];
    col.cx = 200;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    col.pszText = &h1[0];
    col.cx = 100;
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&col));
    // Each value picks both the text and the image of a row: 0 is off, 1 on and 2 daily, so the
    // fourth row shows daily.
    const int choices[] = {1, 0, 1, 2, 1};
    const int choiceText[] = {IDS_NOTIFY_OFF, IDS_NOTIFY_ON, IDS_NOTIFY_DAILY};
    for (int i = 0; i < 5; ++i) {
        // The five item names must have consecutive string ids, starting at this one.
        std::string name = Str(IDS_ITEM_COMM_ERROR + i), choice = Str(choiceText[choices[i]]);
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = &name[0];
        item.iImage = choices[i];
        // Inserting sets only the first column; the row has to exist before the text of its second
        // column can be set.
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        item.mask = LVIF_TEXT;
        item.iSubItem = 1;
        item.pszText = &choice[0];
        SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    }
    // Sized after the rows are in, since the width depends on their text as well as the header.
    // For the last column this value fills the rest of the list.
    ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER);
    ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE_USEHEADER);
    SendDlgItemMessageA(dlg, IDC_TRAY_CHECK, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(dlg, IDC_SOUND_CHECK, BM_SETCHECK, BST_CHECKED, 0);
    HBITMAP pic = static_cast<HBITMAP>(LoadImageA(g_module, MAKEINTRESOURCEA(IDB_TRAY_1), IMAGE_BITMAP, 0, 0, 0));
    SendDlgItemMessageA(dlg, IDC_TRAY_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pic));

    // The tray icon picker: three 32 x 32 icons spread evenly, the middle one chosen.
    HWND picker = GetDlgItem(dlg, IDC_TRAY_PICKER);
    HIMAGELIST icons = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 5, 1);
    for (int id = IDI_TRAY_0; id <= IDI_TRAY_2; ++id)
        ImageList_AddIcon(icons, static_cast<HICON>(LoadImageA(g_module, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0)));
    ListView_SetImageList(picker, icons, LVSIL_NORMAL);
    RECT pr;
    GetClientRect(picker, &pr);
    // Three icons leave four equal gaps. A client width of 160 gives (160 - 96) / 4 = 16, which
    // puts the icons at 16, 64 and 112.
    int gap = (pr.right - 3 * 32) / 4;
    // Wine's default icon spacing puts only two icons in a row of this width.
    ListView_SetIconSpacing(picker, 32 + gap, pr.bottom);
    for (int i = 0; i < 3; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.iImage = i;
        // For the other two icons the mask is 0 too, so no state bit is touched.
        item.state = item.stateMask = i == 1 ? LVIS_SELECTED : 0;
        SendMessageA(picker, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    for (int i = 0; i < 3; ++i) ListView_SetItemPosition32(picker, i, gap + i * (32 + gap), (pr.bottom - 32) / 2);
    SendDlgItemMessageA(dlg, IDC_SERVICE_CHECK, BM_SETCHECK, BST_CHECKED, 0);

    if (g_variant == "start") {
        // As the preferences dialog opens: the notification group is hidden
        // and what lay below it moves up.
        RECT group;
        GetWindowRect(GetDlgItem(dlg, IDC_NOTIFY_GROUP), &group);
        // The height freed by the hidden group; the controls below and the window's bottom edge
        // move up by this same amount.
        int dy = group.bottom - group.top;
        for (int id : {IDC_NOTIFY_GROUP, IDC_NOTIFY_LIST, IDC_SOUND_ICON, IDC_SOUND_CHECK, IDC_NOTIFY_DEFAULTS})
            Show(dlg, id, false);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(c, &r);
            // Controls that start above the group's lower edge stay put, the hidden ones included.
            // With a group at 200..320, a control at 330 moves to 210.
            if (r.top < group.bottom) continue;
            POINT p = {r.left, r.top - dy};
            // Child positions are set in the parent's client coordinates, while GetWindowRect
            // gives screen ones.
            ScreenToClient(dlg, &p);
            // SWP_NOZORDER also keeps the sibling order stable while the loop is walking it.
            SetWindowPos(c, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        RECT win;
        GetWindowRect(dlg, &win);
        SetWindowPos(dlg, nullptr, 0, 0, win.right - win.left, win.bottom - win.top - dy, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void FillAbout(HWND dlg) {
    SetDlgItemTextA(dlg, IDC_VER_PROFILE, "Ver. 1.20");
    SetDlgItemTextA(dlg, IDC_VER_ENVIRONMENT, "Ver. 3.00");
    SetDlgItemTextA(dlg, IDC_VER_MONITOR, "Ver. 3.00");
    // The longest text the about box composes: all four module versions.
    SetDlgItemTextA(dlg, IDC_VER_COMM, "Ver. 4.00K/4.01B/4.00A/4.01S");
}

void FillOrder(HWND dlg) {
    std::string text = Str(IDS_ORDER_PRINTER);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, "Office Laser 2040 (second floor)");
    SetDlgItemTextA(dlg, IDC_ORDER_PRINTER, text.c_str());
    HWND list = GetDlgItem(dlg, IDC_ORDER_LIST);
    RECT lr;
    GetClientRect(list, &lr);
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    std::string none, h1 = Str(IDS_ORDER_COL_ITEM), h2 = Str(IDS_ORDER_COL_PLACE);
    col.pszText = &none[0];
    // The first column is empty and has no width; the visible texts are subitems 1 and 2.
    col.cx = 0;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    col.pszText = &h1[0];
    col.cx = lr.right / 2;
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&col));
    // The width set for the column before is still in col.cx and applies here too.
    col.pszText = &h2[0];
    SendMessageA(list, LVM_INSERTCOLUMNA, 2, reinterpret_cast<LPARAM>(&col));
    struct Row {
        int name;
        const char* place;
    } rows[] = {
        {IDS_ORDER_TONER, "Office Supplies Direct, 0800 555 0100"},
        {IDS_ORDER_DRUM, "Office Supplies Direct, 0800 555 0100"},
        {IDS_ORDER_WASTE_TONER, "Your dealer (part WT-40)"},
        {IDS_ORDER_FUSER, "Service partner only"},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::string name = Str(r.name);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = &none[0];
        // The row is inserted with an empty first column, then its two visible cells are filled by
        // row index.
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = &name[0];
        SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 2;
        item.pszText = const_cast<char*>(r.place);
        SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
        ++i;
    }
    ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE);
    ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE_USEHEADER);
    // Every consumable name must fit the window even when it is listed.
    for (int id = IDS_ORDER_TONER; id <= IDS_ORDER_FUSER_OIL; ++id)
        if (Measure(list, Str(id), DT_SINGLELINE, 0).cx > lr.right / 2)
            Problem("order list: \"%s\" is wider than half the list", Str(id).c_str());
}

// The timer drives the window's life: it reports READY, then waits for the DONE file or the time
// limit. Destroying the dialog posts the quit message that ends the loop in main.
INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        SetTimer(dlg, 1, 100, nullptr);
        return TRUE;
    case WM_DRAWITEM:
        if (wp == IDC_DETAIL_BTN) DrawDetailButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_TIMER: {
        DWORD now = GetTickCount();
        // The unsigned subtraction stays correct when the tick count wraps round to 0.
        if (!g_ready && now - g_started > 1500) {
            // Painted and settled: tell where to take the picture.
            g_ready = true;
            RECT r;
            GetWindowRect(dlg, &r);
            Report("READY %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
            // Written now, while the window is still up, so that whoever takes the picture can
            // read the position.
            FlushReport();
        }
        // A DONE file that exists early has no effect before READY is written. The 60 seconds
        // count from g_started, not from READY.
        if (g_ready && (GetFileAttributesA(g_done.c_str()) != INVALID_FILE_ATTRIBUTES || now - g_started > 60000))
            DestroyWindow(dlg);
        return TRUE;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: dlgview MODULE DIALOG VARIANT REPORT DONE\n");
        // Codes 100 to 102 mean the dialog was not shown: bad usage, module not loaded or dialog
        // not created. Otherwise the exit code is the problem count.
        return 100;
    }
    g_dialog = atoi(argv[2]);
    g_variant = argv[3];
    g_report = argv[4];
    g_done = argv[5];
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    // The status window's detail text is a rich edit control of this library.
    LoadLibraryA("RichEd32.Dll");
    g_module = LoadLibraryA(argv[1]);
    if (!g_module) {
        Problem("cannot load %s (error %lu)", argv[1], GetLastError());
        FlushReport();
        return 101;
    }
    // Taken before the dialog is created, so the time spent filling and checking counts towards
    // both delays.
    g_started = GetTickCount();
    // The common control and rich edit classes must be registered by now, because a template that
    // names an unknown class normally fails to open.
    HWND dlg = CreateDialogParamA(g_module, MAKEINTRESOURCEA(g_dialog), nullptr, DialogProc, 0);
    if (!dlg) {
        Problem("dialog %d does not open (error %lu)", g_dialog, GetLastError());
        FlushReport();
        return 102;
    }
    // A dialog id not listed here is shown and checked just as its template defines it.
    switch (g_dialog) {
    case IDD_STATUS:
        FillStatus(dlg);
        // Runs before the pop-up layout shortens the window, with the message font already in
        // place.
        CheckStatusTexts(dlg);
        if (g_variant == "popup") ShowPopupLayout(dlg);
        break;
    case IDD_PREFERENCES:
        FillPreferences(dlg);
        break;
    case IDD_ABOUTBOX:
        FillAbout(dlg);
        break;
    case IDD_ORDER:
        FillOrder(dlg);
        break;
    }
    CheckAllChildren(dlg);
    RECT r;
    GetWindowRect(dlg, &r);
    SetWindowPos(dlg, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE);
    ShowWindow(dlg, SW_SHOW);
    UpdateWindow(dlg);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // IsDialogMessageA handles keyboard navigation and dispatches what it processes, so such a
        // message must not be dispatched again.
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    Report("DONE problems=%d", g_problems);
    FlushReport();
    return g_problems;
}
