#include "trace/callLine.h"

#include <cstdio>

#include "trace/quotedText.h"
#include "trace/traceTexts.h"

namespace trace {
namespace {

// The flash and transfer durations the codes stand for.
constexpr const char* codeLengths[] = {"100ms", "180ms", "300ms", "600ms", "1000ms"};

}  // namespace

std::string CallArg::describe(unsigned codePage) const {
    switch (kind_) {
    case Kind::Integer: return std::to_string(value_);
    case Kind::Code: {
        std::string shown = std::to_string(value_);
        if (value_ >= 0 && value_ < 5) shown += std::string(" (") + codeLengths[value_] + ")";
        return shown;
    }
    case Kind::Window: {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%08llX", static_cast<unsigned long long>(value_));
        return hex;
    }
    case Kind::Text: return describeText(text_, codePage);
    case Kind::Filled: {
        std::string shown = std::string(texts::outBuffer) + " " + texts::call;
        if (!text_) return shown + texts::nullText;
        const auto capacity = static_cast<std::size_t>(value_);
        std::size_t length = 0;
        while (length < capacity && text_[length] != '\0') ++length;
        return shown + quoteCodePageText(std::string_view(text_, length), codePage);
    }
    }
    return {};
}

std::string callText(std::string_view operation, std::initializer_list<CallArg> args, unsigned codePage) {
    std::string text(operation);
    text += '(';
    bool first = true;
    for (const CallArg& arg : args) {
        if (!first) text += ", ";
        first = false;
        text += arg.describe(codePage);
    }
    return text + ')';
}

std::string durationText(double milliseconds) {
    if (milliseconds <= 1.0) return {};
    char shown[32];
    std::snprintf(shown, sizeof shown, "  (%.2f ms)", milliseconds);
    return shown;
}

std::string callLine(std::string_view operation, std::initializer_list<CallArg> args, std::int32_t result,
                     double milliseconds, unsigned codePage) {
    return texts::call + callText(operation, args, codePage) + " = " + std::to_string(result) +
           durationText(milliseconds);
}

std::string sleepLine(unsigned requestedMs, double milliseconds) {
    return std::string(texts::call) + texts::sleep + "(" + std::to_string(requestedMs) + ")" +
           durationText(milliseconds);
}

std::string byNameLine(std::string_view name, ByNameOutcome outcome, double milliseconds) {
    const char* said = outcome == ByNameOutcome::Called            ? texts::called
                       : outcome == ByNameOutcome::LibraryNotFound ? texts::libraryNotFound
                                                                   : texts::functionNotFound;
    return std::string(texts::call) + std::string(name) + "(0)" + texts::byName + " = " + said +
           durationText(milliseconds);
}

}  // namespace trace
