#include "app/layout.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/consoleParts.h"
#include "app/placement.h"
#include "view/consoleTexts.h"
#include "view/formView.h"

namespace {

using K = ControlKind;
using commands::PhoneCommands;
using serials::SerialCommands;

// The unnamed pointer only selects the overload by type; on() passes null and it is not read. A
// handler from a further class needs its own overload here.
Shell& partOf(ConsoleParts& parts, Shell*) { return parts.shell; }
PhoneCommands& partOf(ConsoleParts& parts, PhoneCommands*) { return parts.commands; }
SerialCommands& partOf(ConsoleParts& parts, SerialCommands*) { return parts.serials; }

// Left without a definition, so a table entry whose handler takes arguments or returns a value
// fails to compile.
template <typename>
struct PartOfHandler;
// Recovers the class from the member pointer's type: &Shell::Button1Click has type void
// (Shell::*)(), so Part is Shell and on() calls the handler on parts.shell.
template <typename Part>
struct PartOfHandler<void (Part::*)()> {
    using type = Part;
};

// The handler `Method` of the part it is a member of.
template <auto Method>
void on(ConsoleParts& parts) {
    using Part = typename PartOfHandler<decltype(Method)>::type;
    (partOf(parts, static_cast<Part*>(nullptr)).*Method)();
}

// Order matters: it is the creation order, so the Tab key visits GroupBox1's controls first,
// in the order listed, then GroupBox4's. Each row: which control, where and how it looks, what
// it runs. A toggle button's captions are the console's texts (view/consoleTexts.h), shared with
// the handlers and reports that turn it.
// clang-format off
const ControlEntry table[] = {
    {.id = GroupBox1, .name = "GroupBox1", .kind = K::GroupBox,
     .y = 73, .caption = L"from PC to Phone", .dock = Dock::Fill},
    {.id = Label3, .name = "Label3", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 32, .caption = L"窗口绑定及接触绑定："},
    {.id = Label1, .name = "Label1", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 64, .caption = L"摘机及挂机："},
    {.id = Label2, .name = "Label2", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 96, .caption = L"通道开关："},
    {.id = Label19, .name = "Label19", .kind = K::Label, .parent = GroupBox1,
     .x = 48, .y = 121, .caption = L"等待      秒后开启拨号", .inBlanks = SpinEdit1},
    {.id = Label4, .name = "Label4", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 144, .caption = L"拨打电话："},
    {.id = Label14, .name = "Label14", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 188, .caption = L"开始录音/停止录音："},
    {.id = Label5, .name = "Label5", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 220, .caption = L"振铃开或关："},
    {.id = Label8, .name = "Label8", .kind = K::Label, .parent = GroupBox1,
     .x = 16, .y = 348, .caption = L"获取序列号："},
    {.id = Label12, .name = "Label12", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 32, .caption = L"设置FLASH闪断时间："},
    {.id = Label9, .name = "Label9", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 112, .caption = L"FLASH/ZhuanBo："},
    {.id = Label6, .name = "Label6", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 188, .caption = L"查询话机状态："},
    {.id = Label10, .name = "Label10", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 220, .caption = L"拨号音开或关："},
    {.id = Label11, .name = "Label11", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 252, .caption = L"自动接听开或关："},
    {.id = Label13, .name = "Label13", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 284, .caption = L"设置出局码："},
    {.id = Label15, .name = "Label15", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 316, .caption = L"保留/关闭保留："},
    {.id = Label16, .name = "Label16", .kind = K::Label, .parent = GroupBox1,
     .x = 328, .y = 348, .caption = L"闭音/关闭闭音："},

    {.id = Button1, .name = "Button1", .kind = K::Toggle, .parent = GroupBox1,
     .x = 222, .y = 26, .width = 89, .height = 25, .caption = console_texts::bind,
     .click = on<&Shell::Button1Click>},
    {.id = Button2, .name = "Button2", .kind = K::Toggle, .parent = GroupBox1,
     .x = 222, .y = 58, .width = 89, .height = 25, .caption = console_texts::liftHandset,
     .click = on<&PhoneCommands::Button2Click>},
    {.id = Button4, .name = "Button4", .kind = K::Toggle, .parent = GroupBox1,
     .x = 94, .y = 90, .width = 67, .height = 25, .caption = console_texts::pcChannelOn,
     .click = on<&PhoneCommands::Button4Click>},
    {.id = Button3, .name = "Button3", .kind = K::Button, .parent = GroupBox1,
     .x = 248, .y = 138, .width = 63, .height = 25, .caption = L"拨号",
     .click = on<&PhoneCommands::Button3Click>},
    {.id = Button5, .name = "Button5", .kind = K::Toggle, .parent = GroupBox1,
     .x = 222, .y = 214, .width = 89, .height = 25, .caption = console_texts::ringerOff,
     .click = on<&PhoneCommands::Button5Click>},
    {.id = Button6, .name = "Button6", .kind = K::Button, .parent = GroupBox1,
     .x = 534, .y = 182, .width = 89, .height = 25, .caption = L"查询话机状态",
     .click = on<&PhoneCommands::Button6Click>},
    {.id = Button8, .name = "Button8", .kind = K::Button, .parent = GroupBox1,
     .x = 222, .y = 342, .width = 89, .height = 25, .caption = L"获取序列号",
     .click = on<&SerialCommands::Button8Click>},
    {.id = Button9, .name = "Button9", .kind = K::Button, .parent = GroupBox1,
     .x = 456, .y = 104, .width = 73, .height = 25, .caption = L"FLASH",
     .click = on<&PhoneCommands::Button9Click>},
    {.id = GroupBox2, .name = "GroupBox2", .kind = K::GroupBox, .parent = GroupBox1,
     .x = 328, .y = 128, .width = 297, .height = 49},
    {.id = rb0, .name = "rb0", .kind = K::Radio, .parent = GroupBox2,
     .x = 8, .y = 16, .width = 57, .height = 17, .caption = L"100ms"},
    {.id = rb1, .name = "rb1", .kind = K::Radio, .parent = GroupBox2,
     .x = 64, .y = 16, .width = 57, .height = 17, .caption = L"180ms"},
    {.id = rb2, .name = "rb2", .kind = K::Radio, .parent = GroupBox2,
     .x = 120, .y = 16, .width = 57, .height = 17, .caption = L"300ms"},
    {.id = rb3, .name = "rb3", .kind = K::Radio, .parent = GroupBox2,
     .x = 176, .y = 16, .width = 57, .height = 17, .caption = L"600ms"},
    {.id = rb4, .name = "rb4", .kind = K::Radio, .parent = GroupBox2,
     .x = 232, .y = 16, .width = 57, .height = 17, .caption = L"1000ms"},
    {.id = Button10, .name = "Button10", .kind = K::Toggle, .parent = GroupBox1,
     .x = 536, .y = 214, .width = 89, .height = 25, .caption = L"拨号音开关",
     .click = on<&PhoneCommands::Button10Click>},
    {.id = Button11, .name = "Button11", .kind = K::Toggle, .parent = GroupBox1,
     .x = 536, .y = 246, .width = 89, .height = 25, .caption = L"自动接听开关",
     .click = on<&PhoneCommands::Button11Click>},
    {.id = Button12, .name = "Button12", .kind = K::Button, .parent = GroupBox1,
     .x = 536, .y = 24, .width = 89, .height = 25, .caption = L"设置FLASH时间",
     .click = on<&PhoneCommands::Button12Click>},
    {.id = GroupBox3, .name = "GroupBox3", .kind = K::GroupBox, .parent = GroupBox1,
     .x = 328, .y = 48, .width = 297, .height = 49},
    {.id = rb00, .name = "rb00", .kind = K::Radio, .parent = GroupBox3,
     .x = 8, .y = 16, .width = 57, .height = 17, .caption = L"100ms"},
    {.id = rb11, .name = "rb11", .kind = K::Radio, .parent = GroupBox3,
     .x = 64, .y = 16, .width = 57, .height = 17, .caption = L"180ms"},
    {.id = rb22, .name = "rb22", .kind = K::Radio, .parent = GroupBox3,
     .x = 120, .y = 16, .width = 57, .height = 17, .caption = L"300ms"},
    {.id = rb33, .name = "rb33", .kind = K::Radio, .parent = GroupBox3,
     .x = 176, .y = 16, .width = 57, .height = 17, .caption = L"600ms"},
    {.id = rb44, .name = "rb44", .kind = K::Radio, .parent = GroupBox3,
     .x = 232, .y = 16, .width = 57, .height = 17, .caption = L"1000ms"},
    {.id = Button13, .name = "Button13", .kind = K::Button, .parent = GroupBox1,
     .x = 536, .y = 278, .width = 89, .height = 25, .caption = L"设置出局码",
     .click = on<&PhoneCommands::Button13Click>},
    {.id = Edit3, .name = "Edit3", .kind = K::Edit, .parent = GroupBox1,
     .x = 408, .y = 280, .width = 65, .height = 21, .maxLength = 3},
    {.id = Button14, .name = "Button14", .kind = K::Toggle, .parent = GroupBox1,
     .x = 222, .y = 182, .width = 89, .height = 25, .caption = console_texts::startRecording,
     .click = on<&PhoneCommands::Button14Click>},
    {.id = Button15, .name = "Button15", .kind = K::Button, .parent = GroupBox1,
     .x = 536, .y = 104, .width = 89, .height = 25, .caption = L"ZhuanBo",
     .click = on<&PhoneCommands::Button15Click>},
    {.id = Button16, .name = "Button16", .kind = K::Toggle, .parent = GroupBox1,
     .x = 536, .y = 310, .width = 89, .height = 25, .caption = console_texts::holdOn,
     .click = on<&PhoneCommands::Button16Click>},
    {.id = Button17, .name = "Button17", .kind = K::Toggle, .parent = GroupBox1,
     .x = 536, .y = 342, .width = 89, .height = 25, .caption = console_texts::muteOn,
     .click = on<&PhoneCommands::Button17Click>},
    {.id = Button18, .name = "Button18", .kind = K::Toggle, .parent = GroupBox1,
     .x = 163, .y = 90, .width = 73, .height = 25, .caption = console_texts::recordingChannelOn,
     .click = on<&PhoneCommands::Button18Click>},
    {.id = Button19, .name = "Button19", .kind = K::Toggle, .parent = GroupBox1,
     .x = 238, .y = 90, .width = 73, .height = 25, .caption = console_texts::messageChannelOn,
     .click = on<&PhoneCommands::Button19Click>},
    {.id = Button20, .name = "Button20", .kind = K::Button, .parent = GroupBox1,
     .x = 120, .y = 58, .width = 99, .height = 25, .caption = L"动态调用摘机",
     .click = on<&PhoneCommands::Button20Click>},
    {.id = GroupBox5, .name = "GroupBox5", .kind = K::GroupBox, .parent = GroupBox1,
     .x = 16, .y = 248, .width = 297, .height = 81},
    {.id = Label18, .name = "Label18", .kind = K::Label, .parent = GroupBox5,
     .x = 8, .y = 22, .caption = L"打开文件："},
    {.id = Label7, .name = "Label7", .kind = K::Label, .parent = GroupBox5,
     .x = 8, .y = 51, .caption = L"设置序列号："},
    {.id = Edit2, .name = "Edit2", .kind = K::Edit, .parent = GroupBox5,
     .x = 88, .y = 47, .width = 81, .height = 21},
    {.id = Button7, .name = "Button7", .kind = K::Button, .parent = GroupBox5,
     .x = 205, .y = 45, .width = 89, .height = 25, .caption = L"设置序列号",
     .click = on<&SerialCommands::Button7Click>},
    {.id = Edit5, .name = "Edit5", .kind = K::Edit, .parent = GroupBox5,
     .x = 72, .y = 18, .width = 195, .height = 21, .readOnly = true},
    {.id = Button21, .name = "Button21", .kind = K::Button, .parent = GroupBox5,
     .x = 268, .y = 16, .width = 25, .height = 25, .caption = L"...",
     .click = on<&SerialCommands::Button21Click>},
    {.id = Memo1, .name = "Memo1", .kind = K::Memo, .parent = GroupBox1,
     .x = 648, .y = 24, .width = 233, .height = 345},
    {.id = Edit6, .name = "Edit6", .kind = K::Edit, .parent = GroupBox1,
     .x = 120, .y = 142, .width = 121, .height = 21},
    {.id = ComboBox1, .name = "ComboBox1", .kind = K::ComboBox, .parent = GroupBox1,
     .x = 80, .y = 142, .width = 41, .height = 21},
    {.id = SpinEdit1, .name = "SpinEdit1", .kind = K::SpinEdit, .parent = GroupBox1,
     .x = 80, .y = 117, .width = 41, .height = 22, .caption = L"0",
     .leave = on<&PhoneCommands::ClampSpinEdit>},

    {.id = GroupBox4, .name = "GroupBox4", .kind = K::GroupBox,
     .height = 73, .caption = L"from Phone to PC", .dock = Dock::Top},
    {.id = Label17, .name = "Label17", .kind = K::Label, .parent = GroupBox4,
     .x = 24, .y = 40, .caption = L"来电号码："},
    {.id = Edit4, .name = "Edit4", .kind = K::Edit, .parent = GroupBox4,
     .x = 88, .y = 32, .width = 209, .height = 21},

    {.id = StatusBar1, .name = "StatusBar1", .kind = K::StatusBar,
     .height = 19, .dock = Dock::Bottom},
};
// clang-format on

constexpr COLORREF Teal = RGB(0, 128, 128);

// What CreateWindowExW needs to know for one kind of control; position, caption and id come from
// the table row.
struct WindowClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

WindowClass classOf(const ControlEntry& c) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
    // Group boxes hold their controls, so the Tab key has to look inside them.
    case K::GroupBox: return {WC_BUTTONW, child | BS_GROUPBOX, WS_EX_CONTROLPARENT};
    case K::Label: return {WC_STATICW, child | (c.inBlanks ? SS_OWNERDRAW : SS_LEFT | SS_NOPREFIX), 0};
    case K::Button:
    case K::Toggle: return {WC_BUTTONW, child | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case K::Edit:
        return {WC_EDITW, child | WS_TABSTOP | ES_AUTOHSCROLL | (c.readOnly ? ES_READONLY : 0), WS_EX_CLIENTEDGE};
    case K::Memo:
        return {WC_EDITW, child | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, WS_EX_CLIENTEDGE};
    case K::ComboBox: return {WC_COMBOBOXW, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    case K::SpinEdit: return {WC_EDITW, child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case K::Radio: return {WC_BUTTONW, child | BS_AUTORADIOBUTTON, 0};
    case K::StatusBar: return {STATUSCLASSNAMEW, child | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY, 0};
    }
    return {WC_STATICW, child, 0};
}

// Controls inside a group box report to the group box; the window handles them all. A group
// box also paints its own background, since the window does not paint under its children.
LRESULT CALLBACK ForwardToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR window) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: return SendMessageW(reinterpret_cast<HWND>(window), msg, wParam, lParam);
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// A multi-line edit asks the dialog manager for every key, Tab included, so the keyboard could
// not leave it. Tab and Shift+Tab move on, as from every other control; Enter still breaks lines.
LRESULT CALLBACK LeaveOnTab(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // WM_GETDLGCODE is how the dialog manager asks which keys a control wants, so this is the only
    // message that needs changing.
    if (msg != WM_GETDLGCODE) return DefSubclassProc(hwnd, msg, wParam, lParam);
    LRESULT code = DefSubclassProc(hwnd, msg, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    // lParam is null when the question is not about a particular key; the edit's full answer then
    // stands. Only for Tab are the two flags removed, so the dialog manager moves the focus.
    // Shift+Tab arrives with the same key code and is covered too.
    if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
        code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return code;
}

// EnumChildWindows hands its callback a single value, so the wanted id goes in and the window
// found comes out through this one struct.
struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchControl(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    // TRUE goes on to the next child and FALSE ends the enumeration, so the first window with the
    // id wins.
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

std::span<const ControlEntry> layoutTable() { return table; }

const ControlEntry* entryOf(ControlId id) {
    const auto it = std::find_if(std::begin(table), std::end(table), [id](const ControlEntry& c) { return c.id == id; });
    return it == std::end(table) ? nullptr : &*it;
}

// Controls sit inside group boxes, so look through the whole tree.
HWND controlOf(HWND window, ControlId id) {
    // The handle stays null when no descendant has the id, as happens for rows not yet created.
    // EnumChildWindows visits children of children itself, so no recursion is needed here.
    ControlSearch search{id, nullptr};
    EnumChildWindows(window, matchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

ControlFonts buildControls(HWND window) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    ControlId previousRadioGroup = NoControl;
    for (const ControlEntry& c : table) {
        const WindowClass wc = classOf(c);
        HWND parent = c.parent == NoControl ? window : controlOf(window, c.parent);
        DWORD style = wc.style;
        // A radio group starts a new tab group; its first button is checked at start.
        const bool firstRadio = c.kind == K::Radio && c.parent != previousRadioGroup;
        if (firstRadio) style |= WS_GROUP | WS_TABSTOP;
        if (c.kind == K::Radio) previousRadioGroup = c.parent;
        // Placed and given their fonts below, at the window's DPI.
        HWND control = CreateWindowExW(wc.exStyle, wc.name, c.caption, style, 0, 0, 0, 0, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        SetWindowLongPtrW(control, GWLP_USERDATA, FormView::ToggleOff);

        switch (c.kind) {
        case K::GroupBox: SetWindowSubclass(control, ForwardToWindow, 0, reinterpret_cast<DWORD_PTR>(window)); break;
        case K::Memo: SetWindowSubclass(control, LeaveOnTab, 0, 0); break;
        case K::Radio:
            if (firstRadio) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
            break;
        case K::Edit:
            if (c.maxLength) SendMessageW(control, EM_LIMITTEXT, c.maxLength, 0);
            break;
        case K::ComboBox:
            for (const wchar_t* item : {L"", L"0", L"9"})
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            SendMessageW(control, CB_SETCURSEL, 0, 0);
            break;
        case K::SpinEdit: {
            HWND buttons = CreateWindowExW(
                0, UPDOWN_CLASSW, nullptr,
                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(SpinEdit1Buttons)), instance, nullptr);
            SetWindowPos(control, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(buttons, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
            SendMessageW(buttons, UDM_SETRANGE32, 0, 5);
            SendMessageW(buttons, UDM_SETPOS32, 0, 0);
            // The width the system gives the buttons at the screen's DPI, as a 96-DPI length.
            RECT r{};
            GetWindowRect(buttons, &r);
            SetWindowLongPtrW(buttons, GWLP_USERDATA, MulDiv(r.right - r.left, LayoutDpi, windowDpi(window)));
            break;
        }
        default: break;
        }
    }
    return scaleControls(window, windowDpi(window));
}

void setControlText(HWND control, std::wstring_view text) {
    const std::wstring value(text);
    SetWindowTextW(control, value.c_str());
    const ControlEntry* entry = entryOf(static_cast<ControlId>(GetDlgCtrlID(control)));
    if (entry && entry->kind == K::Label) {
        sizeToText(control);
        InvalidateRect(GetParent(control), nullptr, TRUE);
    }
}

// Gives the tab stop to the checked button and takes it from its siblings, so Tab returns to the
// current choice. The walk covers each window in the same box, whatever its kind: another control
// placed beside the radios would report no check and lose its tab stop.
void followRadioCheck(HWND radio) {
    for (HWND sibling = GetWindow(radio, GW_HWNDFIRST); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrW(sibling, GWL_STYLE);
        const bool checked = SendMessageW(sibling, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SetWindowLongPtrW(sibling, GWL_STYLE, checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
}

void drawLabel(const DRAWITEMSTRUCT& item) {
    const ControlEntry* c = entryOf(static_cast<ControlId>(item.CtlID));
    if (!c || !c->inBlanks) return;
    // Only the letters: the label lies over the control in its blanks, which draws itself.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    const BlankedCaption caption = blankedCaption(item.hwndItem);
    HGDIOBJ old = SelectObject(item.hDC, font);
    SetTextColor(item.hDC, Teal);
    SetBkMode(item.hDC, TRANSPARENT);
    TextOutW(item.hDC, 0, 0, caption.before.c_str(), static_cast<int>(caption.before.size()));
    TextOutW(item.hDC, caption.afterAt, 0, caption.after.c_str(), static_cast<int>(caption.after.size()));
    SelectObject(item.hDC, old);
}

LRESULT colorStatic(HDC dc, HWND control) {
    const ControlEntry* entry = entryOf(static_cast<ControlId>(GetDlgCtrlID(control)));
    if (entry && entry->kind == K::Label) SetTextColor(dc, Teal);
    SetBkMode(dc, TRANSPARENT);
    if (entry && entry->kind == K::Edit) SetBkMode(dc, OPAQUE), SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
