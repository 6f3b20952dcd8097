#include "app/placement.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/consoleWindow.h"

namespace {

using K = ControlKind;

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

ControlFonts fontsAt(unsigned dpi) {
    return {unique_hfont(createFont(scaled(13, dpi), FW_NORMAL)), unique_hfont(createFont(scaled(12, dpi), FW_BOLD)),
            unique_hfont(createFont(scaled(13, dpi), FW_BOLD)), dpi};
}

HFONT fontOf(const ControlEntry& c, const ControlFonts& fonts) {
    if (c.kind != K::Label) return fonts.form.get();
    return c.id == Label19 ? fonts.label19.get() : fonts.label.get();
}

int fontHeight(HFONT font) {
    LOGFONTW f{};
    GetObjectW(font, sizeof f, &f);
    return std::abs(static_cast<int>(f.lfHeight));
}

void place(HWND control, int x, int y, int width, int height) {
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring windowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// A radio button's caption stands beside its circle. The layout's 57 pixels hold "1000ms" and
// the circle with two pixels to spare at 96 DPI; at other scales fonts and circles do not grow in
// step with the DPI, so where the caption needs more the button takes it.
int radioWidth(HWND radio, HFONT font, int width, unsigned dpi) {
    std::wstring caption(64, L'\0');
    caption.resize(static_cast<std::size_t>(GetWindowTextW(radio, caption.data(), static_cast<int>(caption.size()))));
    const SIZE text = textExtent(radio, font, caption);
    return std::max(width, scaled(13, dpi) + static_cast<int>(text.cx) + scaled(2, dpi));
}

// An editable drop-down's height includes its list; its closed height follows the selection
// field's, so the field is brought to the height the layout gives the box.
void placeComboBox(HWND combo, int x, int y, int width, int height, unsigned dpi) {
    place(combo, x, y, width, scaled(120, dpi));
    for (int field = height - 6, step = 0; step < 4; ++step) {
        RECT r{};
        GetWindowRect(combo, &r);
        if (r.bottom - r.top == height) break;
        field += height - (r.bottom - r.top);
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

// The spin field's buttons share its width, as a spin field's do. Their own width is the one
// the system gave them, kept (at 96 DPI) in their user data.
void placeSpinEdit(HWND field, HWND buttons, int x, int y, int width, int height, unsigned dpi) {
    const int buttonsWidth = scaled(static_cast<int>(GetWindowLongPtrW(buttons, GWLP_USERDATA)), dpi);
    place(field, x, y, width - buttonsWidth, height);
    SetWindowPos(buttons, field, x + width - buttonsWidth, y, buttonsWidth, height, SWP_NOACTIVATE);
}

void placeControl(HWND window, const ControlEntry& c, HWND control, const ControlFonts& fonts) {
    const unsigned dpi = fonts.dpi;
    const HFONT font = fontOf(c, fonts);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const int x = scaled(c.x, dpi), y = scaled(c.y, dpi), width = scaled(c.width, dpi), height = scaled(c.height, dpi);
    switch (c.kind) {
    case K::Label:
        place(control, x, y, 0, 0);
        sizeToText(control);
        break;
    case K::Radio: place(control, x, y, radioWidth(control, font, width, dpi), height); break;
    case K::ComboBox: placeComboBox(control, x, y, width, height, dpi); break;
    case K::SpinEdit: placeSpinEdit(control, controlOf(window, SpinEdit1Buttons), x, y, width, height, dpi); break;
    case K::StatusBar: {
        // The connection's panel, then the serials left and the serials written this session.
        int right[] = {scaled(50, dpi), scaled(270, dpi), scaled(420, dpi)};
        SendMessageW(control, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(right));
        break;
    }
    default:
        if (c.dock == Dock::None) place(control, x, y, width, height);
        break;
    }
}

}  // namespace

RECT windowPlace(unsigned dpi) {
    using namespace console_window;
    const int x = scaled(X, dpi), y = scaled(Y, dpi);
    return {x, y, x + scaled(Width, dpi), y + scaled(Height, dpi)};
}

ControlFonts scaleControls(HWND window, unsigned dpi) {
    ControlFonts fonts = fontsAt(dpi);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.form.get()), FALSE);
    for (const ControlEntry& c : table) placeControl(window, c, controlOf(window, c.id), fonts);
    dockAreas(window, dpi);
    InvalidateRect(window, nullptr, TRUE);
    return fonts;
}

void dockAreas(HWND window, unsigned dpi) {
    RECT client{};
    GetClientRect(window, &client);
    for (const ControlEntry& c : table) {
        if (c.dock == Dock::None) continue;
        HWND control = controlOf(window, c.id);
        if (!control) continue;  // still being built
        int y = 0, height = scaled(c.height, dpi);
        if (c.dock == Dock::Fill) {
            y = scaled(entryOf(GroupBox4)->height, dpi);
            height = client.bottom - y - scaled(entryOf(StatusBar1)->height, dpi);
        } else if (c.dock == Dock::Bottom) {
            y = client.bottom - height;
        }
        SetWindowPos(control, nullptr, 0, y, client.right, std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

BlankedCaption blankedCaption(HWND label) {
    const ControlEntry& c = *entryOf(static_cast<ControlId>(GetDlgCtrlID(label)));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const std::wstring text = windowText(label);
    const std::size_t blanks = text.find(L' '), end = text.find_first_not_of(L' ', blanks);
    if (blanks == std::wstring::npos || end == std::wstring::npos) return {text, L"", 0};
    const std::wstring upToAfter = text.substr(0, end);
    const ControlFonts layoutFonts = fontsAt(LayoutDpi);
    const HFONT layoutFont = fontOf(c, layoutFonts);
    const int atLayout = static_cast<int>(textExtent(label, layoutFont, upToAfter).cx);
    const int here = static_cast<int>(textExtent(label, font, upToAfter).cx);
    const int room = MulDiv(atLayout, fontHeight(font), std::max(fontHeight(layoutFont), 1));
    return {text.substr(0, blanks), text.substr(end), std::max(here, room)};
}

void sizeToText(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const ControlEntry* c = entryOf(static_cast<ControlId>(GetDlgCtrlID(control)));
    SIZE size{};
    if (c && c->inBlanks) {
        const BlankedCaption caption = blankedCaption(control);
        size = textExtent(control, font, caption.after);
        size.cx += caption.afterAt;
    } else {
        size = textExtent(control, font, windowText(control));
    }
    SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
