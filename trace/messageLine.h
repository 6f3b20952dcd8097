// A message the window handles, as a line of the event log: the phone's by name with their
// parameters decoded as the window reads them, the system's device change with its event:
//   ← WM_PHONE_CALLER "13800138000"
//   ← WM_PHONE_DIGIT '5' (0x0035)
//   ← WM_PHONE_MUTE 1
//   ← WM_DEVICECHANGE 7 DBT_DEVNODES_CHANGED
//   ← WM_USER+706
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trace {

inline constexpr unsigned DeviceChangeMessage = 0x0219;  // WM_DEVICECHANGE

// Whether the line names a message the event log shows: the library's range and the device change.
bool isTracedMessage(unsigned msg);

// `callerText`: for WM_PHONE_CALLER with a non-zero lParam, the bytes read behind it (nullopt
// when they could not be read).
std::string messageLine(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                        const std::optional<std::string>& callerText, unsigned codePage);

}  // namespace trace
