// The window's dots per inch and the layout's pixels at them. The layout is given at 96 DPI; on
// a screen of another DPI every place, size and font height is that many times larger.
#pragma once

#include <windows.h>

inline constexpr unsigned LayoutDpi = 96;

// The DPI the window is drawn at: GetDpiForWindow where the system has it (Windows 10 1607 and
// later: the monitor's DPI for a per-monitor aware program, 96 for an unaware one, which the
// system stretches), else the screen's.
unsigned windowDpi(HWND window);

// A length of the layout's at `dpi`, rounded to the nearest pixel.
inline int scaled(int pixels, unsigned dpi) { return MulDiv(pixels, static_cast<int>(dpi), LayoutDpi); }
