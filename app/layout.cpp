#include "app/layout.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "app/consoleParts.h"
#include "app/form.h"

namespace {

using K = ControlKind;
using commands::PhoneCommands;
using serials::SerialCommands;

Shell& partOf(ConsoleParts& parts, Shell*) { return parts.shell; }
PhoneCommands& partOf(ConsoleParts& parts, PhoneCommands*) { return parts.commands; }
SerialCommands& partOf(ConsoleParts& parts, SerialCommands*) { return parts.serials; }

template <typename>
struct PartOfHandler;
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
// in the order listed, then GroupBox4's.
const ControlSpec table[] = {
    {GroupBox1, "GroupBox1", K::GroupBox, NoControl, 0, 73, 0, 0, L"from PC to Phone", nullptr, Dock::Fill},
    {Label3, "Label3", K::Label, GroupBox1, 16, 32, 0, 0, L"窗口绑定及接触绑定："},
    {Label1, "Label1", K::Label, GroupBox1, 16, 64, 0, 0, L"摘机及挂机："},
    {Label2, "Label2", K::Label, GroupBox1, 16, 96, 0, 0, L"通道开关："},
    {Label19, "Label19", K::Label, GroupBox1, 48, 121, 0, 0, L"等待      秒后开启拨号"},
    {Label4, "Label4", K::Label, GroupBox1, 16, 144, 0, 0, L"拨打电话："},
    {Label14, "Label14", K::Label, GroupBox1, 16, 188, 0, 0, L"开始录音/停止录音："},
    {Label5, "Label5", K::Label, GroupBox1, 16, 220, 0, 0, L"振铃开或关："},
    {Label8, "Label8", K::Label, GroupBox1, 16, 348, 0, 0, L"获取序列号："},
    {Label12, "Label12", K::Label, GroupBox1, 328, 32, 0, 0, L"设置FLASH闪断时间："},
    {Label9, "Label9", K::Label, GroupBox1, 328, 112, 0, 0, L"FLASH/ZhuanBo："},
    {Label6, "Label6", K::Label, GroupBox1, 328, 188, 0, 0, L"查询话机状态："},
    {Label10, "Label10", K::Label, GroupBox1, 328, 220, 0, 0, L"拨号音开或关："},
    {Label11, "Label11", K::Label, GroupBox1, 328, 252, 0, 0, L"自动接听开或关："},
    {Label13, "Label13", K::Label, GroupBox1, 328, 284, 0, 0, L"设置出局码："},
    {Label15, "Label15", K::Label, GroupBox1, 328, 316, 0, 0, L"保留/关闭保留："},
    {Label16, "Label16", K::Label, GroupBox1, 328, 348, 0, 0, L"闭音/关闭闭音："},

    {Button1, "Button1", K::Toggle, GroupBox1, 222, 26, 89, 25, L"窗口绑定", on<&Shell::Button1Click>},
    {Button2, "Button2", K::Toggle, GroupBox1, 222, 58, 89, 25, L"摘机", on<&PhoneCommands::Button2Click>},
    {Button4, "Button4", K::Toggle, GroupBox1, 94, 90, 67, 25, L"PC开", on<&PhoneCommands::Button4Click>},
    {Button3, "Button3", K::Button, GroupBox1, 248, 138, 63, 25, L"拨号", on<&PhoneCommands::Button3Click>},
    {Button5, "Button5", K::Toggle, GroupBox1, 222, 214, 89, 25, L"振铃关", on<&PhoneCommands::Button5Click>},
    {Button6, "Button6", K::Button, GroupBox1, 534, 182, 89, 25, L"查询话机状态", on<&PhoneCommands::Button6Click>},
    {Button8, "Button8", K::Button, GroupBox1, 222, 342, 89, 25, L"获取序列号", on<&SerialCommands::Button8Click>},
    {Button9, "Button9", K::Button, GroupBox1, 456, 104, 73, 25, L"FLASH", on<&PhoneCommands::Button9Click>},
    {GroupBox2, "GroupBox2", K::GroupBox, GroupBox1, 328, 128, 297, 49, L""},
    {rb0, "rb0", K::Radio, GroupBox2, 8, 16, 57, 17, L"100ms"},
    {rb1, "rb1", K::Radio, GroupBox2, 64, 16, 57, 17, L"180ms"},
    {rb2, "rb2", K::Radio, GroupBox2, 120, 16, 57, 17, L"300ms"},
    {rb3, "rb3", K::Radio, GroupBox2, 176, 16, 57, 17, L"600ms"},
    {rb4, "rb4", K::Radio, GroupBox2, 232, 16, 57, 17, L"1000ms"},
    {Button10, "Button10", K::Toggle, GroupBox1, 536, 214, 89, 25, L"拨号音开关", on<&PhoneCommands::Button10Click>},
    {Button11, "Button11", K::Toggle, GroupBox1, 536, 246, 89, 25, L"自动接听开关", on<&PhoneCommands::Button11Click>},
    {Button12, "Button12", K::Button, GroupBox1, 536, 24, 89, 25, L"设置FLASH时间", on<&PhoneCommands::Button12Click>},
    {GroupBox3, "GroupBox3", K::GroupBox, GroupBox1, 328, 48, 297, 49, L""},
    {rb00, "rb00", K::Radio, GroupBox3, 8, 16, 57, 17, L"100ms"},
    {rb11, "rb11", K::Radio, GroupBox3, 64, 16, 57, 17, L"180ms"},
    {rb22, "rb22", K::Radio, GroupBox3, 120, 16, 57, 17, L"300ms"},
    {rb33, "rb33", K::Radio, GroupBox3, 176, 16, 57, 17, L"600ms"},
    {rb44, "rb44", K::Radio, GroupBox3, 232, 16, 57, 17, L"1000ms"},
    {Button13, "Button13", K::Button, GroupBox1, 536, 278, 89, 25, L"设置出局码", on<&PhoneCommands::Button13Click>},
    {Edit3, "Edit3", K::Edit, GroupBox1, 408, 280, 65, 21, L"", nullptr, Dock::None, false, 3},
    {Button14, "Button14", K::Toggle, GroupBox1, 222, 182, 89, 25, L"开始录音", on<&PhoneCommands::Button14Click>},
    {Button15, "Button15", K::Button, GroupBox1, 536, 104, 89, 25, L"ZhuanBo", on<&PhoneCommands::Button15Click>},
    {Button16, "Button16", K::Toggle, GroupBox1, 536, 310, 89, 25, L"开启保留", on<&PhoneCommands::Button16Click>},
    {Button17, "Button17", K::Toggle, GroupBox1, 536, 342, 89, 25, L"开启闭音", on<&PhoneCommands::Button17Click>},
    {Button18, "Button18", K::Toggle, GroupBox1, 163, 90, 73, 25, L"录音I/O开", on<&PhoneCommands::Button18Click>},
    {Button19, "Button19", K::Toggle, GroupBox1, 238, 90, 73, 25, L"留言I/O开", on<&PhoneCommands::Button19Click>},
    {Button20, "Button20", K::Button, GroupBox1, 120, 58, 99, 25, L"动态调用摘机", on<&PhoneCommands::Button20Click>},
    {GroupBox5, "GroupBox5", K::GroupBox, GroupBox1, 16, 248, 297, 81, L""},
    {Label18, "Label18", K::Label, GroupBox5, 8, 22, 0, 0, L"打开文件："},
    {Label7, "Label7", K::Label, GroupBox5, 8, 51, 0, 0, L"设置序列号："},
    {Edit2, "Edit2", K::Edit, GroupBox5, 88, 47, 81, 21, L""},
    {Button7, "Button7", K::Button, GroupBox5, 205, 45, 89, 25, L"设置序列号", on<&SerialCommands::Button7Click>},
    {Edit5, "Edit5", K::Edit, GroupBox5, 72, 18, 195, 21, L"", nullptr, Dock::None, true},
    {Button21, "Button21", K::Button, GroupBox5, 268, 16, 25, 25, L"...", on<&SerialCommands::Button21Click>},
    {Memo1, "Memo1", K::Memo, GroupBox1, 648, 24, 233, 345, L""},
    {Edit6, "Edit6", K::Edit, GroupBox1, 120, 142, 121, 21, L""},
    {ComboBox1, "ComboBox1", K::ComboBox, GroupBox1, 80, 142, 41, 21, L""},
    {SpinEdit1, "SpinEdit1", K::SpinEdit, GroupBox1, 80, 117, 41, 22, L"0", nullptr, Dock::None, false, 0,
     on<&PhoneCommands::ClampSpinEdit>},

    {GroupBox4, "GroupBox4", K::GroupBox, NoControl, 0, 0, 0, 73, L"from Phone to PC", nullptr, Dock::Top},
    {Label17, "Label17", K::Label, GroupBox4, 24, 40, 0, 0, L"来电号码："},
    {Edit4, "Edit4", K::Edit, GroupBox4, 88, 32, 209, 21, L""},

    {StatusBar1, "StatusBar1", K::StatusBar, NoControl, 0, 0, 0, 19, L"", nullptr, Dock::Bottom},
};

constexpr COLORREF Teal = RGB(0, 128, 128);

struct WindowClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

WindowClass classOf(const ControlSpec& c) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
    // Group boxes hold their controls, so the Tab key has to look inside them.
    case K::GroupBox: return {WC_BUTTONW, child | BS_GROUPBOX, WS_EX_CONTROLPARENT};
    case K::Label: return {WC_STATICW, child | SS_LEFT | SS_NOPREFIX, 0};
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
LRESULT CALLBACK ForwardToForm(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: return SendMessageW(reinterpret_cast<HWND>(form), msg, wParam, lParam);
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// A multi-line edit asks the dialog manager for every key, Tab included, so the keyboard could
// not leave it. Tab and Shift+Tab move on, as from every other control; Enter still breaks lines.
LRESULT CALLBACK LeaveOnTab(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg != WM_GETDLGCODE) return DefSubclassProc(hwnd, msg, wParam, lParam);
    LRESULT code = DefSubclassProc(hwnd, msg, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
        code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return code;
}

SIZE textExtent(HWND control, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (text.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

HFONT createFont(int height, int weight) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

}  // namespace

std::span<const ControlSpec> layoutTable() { return table; }

const ControlSpec* findControl(ControlId id) {
    const auto it = std::find_if(std::begin(table), std::end(table), [id](const ControlSpec& c) { return c.id == id; });
    return it == std::end(table) ? nullptr : &*it;
}

void TForm1::BuildControls() {
    formFont_.reset(createFont(13, FW_NORMAL));
    labelFont_.reset(createFont(12, FW_BOLD));
    label19Font_.reset(createFont(13, FW_BOLD));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_.get()), FALSE);

    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
    ControlId previousRadioGroup = NoControl;
    for (const ControlSpec& c : table) {
        const WindowClass wc = classOf(c);
        HWND parent = c.parent == NoControl ? handle_ : Item(c.parent);
        DWORD style = wc.style;
        // A radio group starts a new tab group; its first button is checked at start.
        const bool firstRadio = c.kind == K::Radio && c.parent != previousRadioGroup;
        if (firstRadio) style |= WS_GROUP | WS_TABSTOP;
        if (c.kind == K::Radio) previousRadioGroup = c.parent;
        // An editable drop-down's height on creation includes its list.
        const int height = c.kind == K::ComboBox ? 120 : c.height;
        HWND control = CreateWindowExW(wc.exStyle, wc.name, c.caption, style, c.x, c.y, c.width, height, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        HFONT font = c.kind != K::Label ? formFont_.get() : c.id == Label19 ? label19Font_.get() : labelFont_.get();
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowLongPtrW(control, GWLP_USERDATA, ToggleOff);

        switch (c.kind) {
        case K::GroupBox: SetWindowSubclass(control, ForwardToForm, 0, reinterpret_cast<DWORD_PTR>(handle_)); break;
        case K::Label: SetText(c.id, c.caption); break;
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
            // Its closed height follows the selection field's; bring it to the layout's.
            for (int field = c.height - 6, step = 0; step < 4; ++step) {
                RECT r{};
                GetWindowRect(control, &r);
                if (r.bottom - r.top == c.height) break;
                field += c.height - (r.bottom - r.top);
                SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
            }
            break;
        case K::SpinEdit: {
            HWND buttons = CreateWindowExW(
                0, UPDOWN_CLASSW, nullptr,
                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(SpinEdit1Buttons)), instance, nullptr);
            SendMessageW(buttons, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
            SendMessageW(buttons, UDM_SETRANGE32, 0, 5);
            SendMessageW(buttons, UDM_SETPOS32, 0, 0);
            // The buttons share the field's 41 pixels, as a spin field's do.
            RECT r{};
            GetWindowRect(buttons, &r);
            const int buttonsWidth = r.right - r.left;
            SetWindowPos(control, nullptr, c.x, c.y, c.width - buttonsWidth, c.height, SWP_NOZORDER);
            SetWindowPos(buttons, control, c.x + c.width - buttonsWidth, c.y, buttonsWidth, c.height, 0);
            break;
        }
        case K::StatusBar: {
            int right[] = {50};
            SendMessageW(control, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(right));
            break;
        }
        default: break;
        }
    }
    DockAreas();
}

void TForm1::DockAreas() {
    RECT client{};
    GetClientRect(handle_, &client);
    for (const ControlSpec& c : table) {
        if (c.dock == Dock::None) continue;
        HWND control = Item(c.id);
        if (!control) continue;  // still being built
        int y = 0, height = c.height;
        if (c.dock == Dock::Fill) {
            y = findControl(GroupBox4)->height;
            height = client.bottom - y - findControl(StatusBar1)->height;
        } else if (c.dock == Dock::Bottom) {
            y = client.bottom - c.height;
        }
        SetWindowPos(control, nullptr, 0, y, client.right, std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm1::SetText(ControlId id, std::wstring_view text) {
    HWND control = Item(id);
    const std::wstring value(text);
    SetWindowTextW(control, value.c_str());
    const ControlSpec* entry = findControl(id);
    if (entry && entry->kind == K::Label) {
        const SIZE size = textExtent(control, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), value);
        SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(GetParent(control), nullptr, TRUE);
    }
}

void TForm1::OnCommand(int id, int code) {
    const ControlSpec* entry = findControl(static_cast<ControlId>(id));
    if (!entry) return;
    if (code == BN_CLICKED && entry->click) Run([&] { entry->click(*parts_); });
    if (code == BN_CLICKED && entry->kind == K::Radio) {
        // Within a radio group only the checked button is a tab stop.
        for (HWND sibling = GetWindow(Item(entry->id), GW_HWNDFIRST); sibling;
             sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            const LONG_PTR style = GetWindowLongPtrW(sibling, GWL_STYLE);
            const bool checked = SendMessageW(sibling, BM_GETCHECK, 0, 0) == BST_CHECKED;
            SetWindowLongPtrW(sibling, GWL_STYLE, checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
        }
    }
    if (code == EN_KILLFOCUS && entry->leave) Run([&] { entry->leave(*parts_); });
}

LRESULT TForm1::ColorStatic(HDC dc, HWND control) {
    const ControlSpec* entry = findControl(static_cast<ControlId>(GetDlgCtrlID(control)));
    if (entry && entry->kind == K::Label) SetTextColor(dc, Teal);
    SetBkMode(dc, TRANSPARENT);
    if (entry && entry->kind == K::Edit) SetBkMode(dc, OPAQUE), SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
