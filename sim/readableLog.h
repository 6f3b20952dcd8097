// The phone's log for people, usbdll-sim-events.log in the state folder, beside the call log
// that programs read (callLog.h): one line an event, stamped with the local date and time to
// the millisecond, each library call with its result, and what a person did on the panel:
//   2026-12-15 09:30:05.117  StartDial(0, "9") = 0
//   2026-12-15 09:30:08.120  panel: handset lifted
// Texts are escaped as in the call log. A log that cannot be written changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sim/callLog.h"

namespace sim {

SYSTEMTIME localNow();
// A call that began at `at` and answered `result`.
void logReadableCall(const SYSTEMTIME& at, std::string_view operation, std::initializer_list<LogArg> args,
                     int32_t result);
// Something a person did on the panel, now.
void logPanelEvent(std::string_view what);

}  // namespace sim
