#include "trace/messageTrace.h"

#include <optional>
#include <string>

#include "device/phoneMessages.h"
#include "notifications/callerText.h"
#include "trace/messageLine.h"
#include "trace/traceTexts.h"

namespace trace {

void MessageTrace::handle(UINT msg, WPARAM wParam, LPARAM lParam, const std::function<void()>& handling) {
    std::optional<std::string> caller;
    if (msg == phone_message::Caller && lParam != 0) caller = readCallerText(lParam);
    log_.add(messageLine(msg, wParam, lParam, caller, codePage_));
    view_.startNoting();
    handling();
    const auto changes = view_.takeChanges();
    if (changes.empty()) return;
    std::string line = texts::change;
    for (std::size_t i = 0; i < changes.size(); ++i) line += (i ? ", " : "") + changes[i];
    log_.add(line);
}

}  // namespace trace
