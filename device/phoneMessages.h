// The window messages the library sends to the bound window: the console handles them, the
// simulated library sends them, the tests send and expect them, the event log names them.
// Portable (the event log's decoders are tested on the host): WM_USER is spelt out.
#pragma once

#ifdef _WIN32
#include <windows.h>
static_assert(WM_USER == 0x0400);
#endif

namespace phone_message {
inline constexpr unsigned User = 0x0400;  // WM_USER
inline constexpr unsigned Connected = User + 701;
inline constexpr unsigned Disconnected = User + 702;
inline constexpr unsigned OffHook = User + 703;
inline constexpr unsigned OnHook = User + 704;
inline constexpr unsigned Caller = User + 705;     // lParam: const char*, ANSI, zero-terminated
inline constexpr unsigned Digit = User + 707;      // lParam bits 0..15: one UTF-16 code unit
inline constexpr unsigned MuteState = User + 709;  // lParam bits 0..7: 1 or 0

// The library's range; numbers in it without a meaning above are its too, and do nothing.
inline constexpr unsigned First = Connected, Last = MuteState;
}  // namespace phone_message
