// The console window's place and size on the screen, in pixels: the window's fixed layout, and
// where the simulated phone's panel puts itself beside it.
#pragma once

namespace console_window {
inline constexpr int X = 203, Y = 166;
inline constexpr int Width = 905, Height = 508;
}  // namespace console_window
