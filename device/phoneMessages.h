// The window messages the library sends to the bound window: the console handles them, the
// simulated library sends them, the tests send and expect them.
#pragma once

#include <windows.h>

namespace phone_message {
inline constexpr UINT Connected = WM_USER + 701;
inline constexpr UINT Disconnected = WM_USER + 702;
inline constexpr UINT OffHook = WM_USER + 703;
inline constexpr UINT OnHook = WM_USER + 704;
inline constexpr UINT Caller = WM_USER + 705;     // lParam: const char*, ANSI, zero-terminated
inline constexpr UINT Digit = WM_USER + 707;      // lParam bits 0..15: one UTF-16 code unit
inline constexpr UINT MuteState = WM_USER + 709;  // lParam bits 0..7: 1 or 0

// The library's range; numbers in it without a meaning above are its too, and do nothing.
inline constexpr UINT First = Connected, Last = MuteState;
}  // namespace phone_message
