#include "trace/messageLine.h"

#include <cstdio>

#include "common/utf16.h"
#include "device/phoneMessages.h"
#include "trace/quotedText.h"
#include "trace/traceTexts.h"

namespace trace {
namespace {

struct Named {
    std::uintptr_t value;
    const char* name;
};

constexpr Named phoneMessages[] = {
    {phone_message::Connected, "WM_PHONE_CONNECTED"}, {phone_message::Disconnected, "WM_PHONE_DISCONNECTED"},
    {phone_message::OffHook, "WM_PHONE_OFFHOOK"},     {phone_message::OnHook, "WM_PHONE_ONHOOK"},
    {phone_message::Caller, "WM_PHONE_CALLER"},       {phone_message::Digit, "WM_PHONE_DIGIT"},
    {phone_message::MuteState, "WM_PHONE_MUTE"},
};

// The device-change events of dbt.h.
constexpr Named deviceEvents[] = {
    {0x0007, "DBT_DEVNODES_CHANGED"},      {0x0017, "DBT_QUERYCHANGECONFIG"},
    {0x0018, "DBT_CONFIGCHANGED"},         {0x0019, "DBT_CONFIGCHANGECANCELED"},
    {0x8000, "DBT_DEVICEARRIVAL"},         {0x8001, "DBT_DEVICEQUERYREMOVE"},
    {0x8002, "DBT_DEVICEQUERYREMOVEFAILED"}, {0x8003, "DBT_DEVICEREMOVEPENDING"},
    {0x8004, "DBT_DEVICEREMOVECOMPLETE"},  {0x8005, "DBT_DEVICETYPESPECIFIC"},
    {0x8006, "DBT_CUSTOMEVENT"},           {0xFFFF, "DBT_USERDEFINED"},
};

template <std::size_t N>
const char* nameOf(const Named (&table)[N], std::uintptr_t value) {
    for (const Named& entry : table)
        if (entry.value == value) return entry.name;
    return nullptr;
}

std::string hex(std::uintmax_t value, int digits) {
    char shown[24];
    std::snprintf(shown, sizeof shown, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return shown;
}

// The whole lParam, where the window reads only some of its bits and the others are set.
std::string ignoredBits(std::intptr_t lParam, std::uintptr_t mask) {
    const auto bits = static_cast<std::uintptr_t>(lParam);
    return (bits & ~mask) ? " (lParam " + hex(bits, 8) + ")" : "";
}

std::string digitText(std::intptr_t lParam) {
    const auto unit = static_cast<char16_t>(lParam & 0xFFFF);
    std::string shown;
    if (unit >= 0x20 && unit != 0x7F && (unit < 0xD800 || unit > 0xDFFF)) {
        std::string utf8;
        Utf8Builder builder(utf8);
        builder.put(unit);
        builder.finish();
        shown = (unit == '\'' || unit == '\\' ? "'\\" : "'") + utf8 + "' ";
    }
    return shown + "(" + hex(unit, 4) + ")" + ignoredBits(lParam, 0xFFFF);
}

}  // namespace

bool isTracedMessage(unsigned msg) {
    return msg == DeviceChangeMessage || (msg >= phone_message::First && msg <= phone_message::Last);
}

std::string messageLine(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                        const std::optional<std::string>& callerText, unsigned codePage) {
    std::string line = texts::message;
    if (msg == DeviceChangeMessage) {
        line += "WM_DEVICECHANGE ";
        line += wParam < 10 ? std::to_string(wParam) : hex(wParam, 4);
        if (const char* event = nameOf(deviceEvents, wParam)) line += std::string(" ") + event;
        return line;
    }
    const char* name = nameOf(phoneMessages, msg);
    if (!name) return line + "WM_USER+" + std::to_string(msg - phone_message::User);
    line += name;
    switch (msg) {
    case phone_message::Caller:
        if (lParam == 0) return line + " " + texts::nullText;
        if (!callerText) return line + " " + hex(static_cast<std::uintptr_t>(lParam), 8) + " " + texts::unreadable;
        return line + " " + quoteCodePageText(*callerText, codePage);
    case phone_message::Digit: return line + " " + digitText(lParam);
    case phone_message::MuteState: return line + " " + std::to_string(lParam & 0xFF) + ignoredBits(lParam, 0xFF);
    }
    return line;
}

}  // namespace trace
