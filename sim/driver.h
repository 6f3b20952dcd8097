// The driver thread: a thread of the simulator's own with a message loop, a hidden message
// window that is woken after every change, and the phone panel. It sends the phone's reports to
// the bound window with SendMessage, so that a caller number's text stays valid while the
// console handles it, and rings the phone on a timer.
#pragma once

#include <windows.h>

namespace sim {

class Phone;

inline constexpr UINT WM_DRIVER_WAKE = WM_APP + 1;

// Starts the thread and returns once its message window is attached to the phone (so that a
// change wakes it) and the panel exists.
void startDriverThread(Phone& phone);

}  // namespace sim
