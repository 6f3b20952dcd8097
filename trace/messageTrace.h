// The window's message dispatch as the event log sees it: each message of the phone and of the
// system that the window handles, decoded, stamped when it arrived, then what handling it
// changed in the window (one line, when anything did). The handling itself is the window's.
#pragma once

#include <windows.h>

#include <functional>

#include "trace/eventLog.h"
#include "trace/tracedView.h"

namespace trace {

class MessageTrace {
public:
    MessageTrace(EventLog& log, TracedView& view, unsigned codePage) : log_(log), view_(view), codePage_(codePage) {}

    void handle(UINT msg, WPARAM wParam, LPARAM lParam, const std::function<void()>& handling);

private:
    EventLog& log_;
    TracedView& view_;
    unsigned codePage_;
};

}  // namespace trace
