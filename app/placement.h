// Where the layout's controls stand on a screen of some DPI, how large they are and in which
// fonts: the layout's 96-DPI places, sizes and font heights scaled to it, the docked areas in
// the window's client area, labels as large as their text, radio buttons as wide as their
// captions need. Free functions over a window whose controls buildControls made.
#pragma once

#include <windows.h>

#include <string>

#include "app/layout.h"

// The window's outer rectangle on the screen at `dpi`.
RECT windowPlace(unsigned dpi);
// Fonts made anew for `dpi`, and every control placed, sized and drawn with them. The fonts
// the controls had may go once this returns.
ControlFonts scaleControls(HWND window, unsigned dpi);
// Places the docked areas in the window's client area (after every change of its size).
void dockAreas(HWND window, unsigned dpi);
// A label as large as its text.
void sizeToText(HWND label);

// A caption with a control in its blanks: the text before them, and the text after them with
// where it starts. The blanks leave the control the room they leave it at 96 DPI: fonts do not
// keep the width of a blank in step with their size, so in a larger font they take at least that
// room, scaled as the font is.
struct BlankedCaption {
    std::wstring before, after;
    int afterAt = 0;
};
// The caption of `label`, which has a control in its blanks, as it is drawn.
BlankedCaption blankedCaption(HWND label);
