// The main window's fixed layout as one table: every control with its kind, parent, place,
// caption and handlers, and the free functions that make the controls from it inside a window
// and keep them as the table says (their places at the window's DPI are placement.h's; here the
// texts, radio groups and colours). They work over a window handle and know nothing of the
// window class. A handler is a function of the part of the console it belongs to, registered
// here by control.
#pragma once

#include <windows.h>

#include <span>
#include <string_view>

#include "app/dpi.h"
#include "common/handles.h"
#include "view/controlIds.h"

struct ConsoleParts;

enum class ControlKind { GroupBox, Label, Button, Toggle, Edit, Memo, ComboBox, SpinEdit, Radio, StatusBar };

// Docked areas take their place from the window's client area.
enum class Dock { None, Top, Fill, Bottom };

// Runs one part's handler.
using Handler = void (*)(ConsoleParts& parts);

struct ControlEntry {
    ControlId id;
    const char* name;  // the designer name
    ControlKind kind;
    ControlId parent = NoControl;  // NoControl: the window itself
    // At 96 DPI, scaled to the window's. Labels size themselves; docked areas follow the window;
    // a radio button grows where its caption needs more.
    int x = 0, y = 0, width = 0, height = 0;
    const wchar_t* caption = L"";
    Handler click = nullptr;
    Dock dock = Dock::None;
    bool readOnly = false;
    int maxLength = 0;
    Handler leave = nullptr;         // when the control loses the focus
    ControlId inBlanks = NoControl;  // a label's: the control that stands in its caption's blanks
};

// In creation order, which is also the keyboard order.
std::span<const ControlEntry> layoutTable();
const ControlEntry* entryOf(ControlId id);

// The fonts the controls are drawn in, made for one DPI. The window that holds the controls
// keeps them for as long as the controls live.
struct ControlFonts {
    unique_hfont form, label, label19;
    unsigned dpi = LayoutDpi;
};

// Makes every control of the table inside `window`, in the table's order, placed at the window's
// DPI (placement.h).
ControlFonts buildControls(HWND window);
// The control `id` anywhere in the window's tree (controls sit inside group boxes); null when none.
HWND controlOf(HWND window, ControlId id);
// Sets a control's text; a label sizes itself to it.
void setControlText(HWND control, std::wstring_view text);
// After a click on a radio button: within its group only the checked button is a tab stop.
void followRadioCheck(HWND radio);
// WM_DRAWITEM for a label with a control in its blanks, which draws itself.
void drawLabel(const DRAWITEMSTRUCT& item);
// WM_CTLCOLORSTATIC for a control of the table: labels in teal, and every static part, a
// read-only field's too, on the window's face colour.
LRESULT colorStatic(HDC dc, HWND control);
