// The main window's fixed layout as one table: every control with its kind, parent, place,
// caption and handlers. The window is built from it and the layout tests check it. A handler is
// a function of the part of the console it belongs to, registered here by control.
#pragma once

#include <span>

#include "view/controlIds.h"

struct ConsoleParts;

enum class ControlKind { GroupBox, Label, Button, Toggle, Edit, Memo, ComboBox, SpinEdit, Radio, StatusBar };

// Docked areas take their place from the window's client area.
enum class Dock { None, Top, Fill, Bottom };

// Runs one part's handler.
using Handler = void (*)(ConsoleParts& parts);

struct ControlSpec {
    ControlId id;
    const char* name;  // the designer name
    ControlKind kind;
    ControlId parent;         // NoControl: the window itself
    int x, y, width, height;  // labels size themselves; docked areas follow the window
    const wchar_t* caption;
    Handler click = nullptr;
    Dock dock = Dock::None;
    bool readOnly = false;
    int maxLength = 0;
    Handler leave = nullptr;  // when the control loses the focus
};

// In creation order, which is also the keyboard order.
std::span<const ControlSpec> layoutTable();
const ControlSpec* findControl(ControlId id);
