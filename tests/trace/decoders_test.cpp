// The event log's decoders: every message the window handles, every kind of argument the
// library's operations take, texts in the code pages the console meets (936 and 1252), a null
// pointer and a text longer than the library's buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "device/phoneMessages.h"
#include "trace/callLine.h"
#include "trace/messageLine.h"
#include "trace/quotedText.h"

namespace {

using trace::CallArg;

struct MessageCase {
    const char* name;
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::optional<std::string> callerText;
    unsigned codePage;
    const char* line;
};

TEST(MessageLines, EveryMessageByNameWithWhatTheWindowReads) {
    using namespace phone_message;
    const MessageCase cases[] = {
        {"connected", Connected, 0, 0, {}, 936, "← WM_PHONE_CONNECTED"},
        {"disconnected", Disconnected, 0, 0, {}, 936, "← WM_PHONE_DISCONNECTED"},
        {"off hook", OffHook, 0, 0, {}, 936, "← WM_PHONE_OFFHOOK"},
        {"on hook, parameters not read", OnHook, 5, 6, {}, 936, "← WM_PHONE_ONHOOK"},
        {"caller", Caller, 0, 0x1000, "13800138000", 936, "← WM_PHONE_CALLER \"13800138000\""},
        {"caller in GBK", Caller, 0, 0x1000, "\xD5\xC5\xC8\xFD", 936, "← WM_PHONE_CALLER \"张三\""},
        {"the same bytes in 1252", Caller, 0, 0x1000, "\xD5\xC5\xC8\xFD", 1252, "← WM_PHONE_CALLER \"ÕÅÈý\""},
        {"caller null", Caller, 0, 0, {}, 936, "← WM_PHONE_CALLER NULL"},
        {"caller unreadable", Caller, 0, 0x1234, std::nullopt, 936, "← WM_PHONE_CALLER 0x00001234 unreadable"},
        {"unnamed 706", User + 706, 1, 2, {}, 936, "← WM_USER+706"},
        {"unnamed 708", User + 708, 0, 0, {}, 936, "← WM_USER+708"},
        {"digit", Digit, 0, 0x0035, {}, 936, "← WM_PHONE_DIGIT '5' (0x0035)"},
        {"digit, bits above 15 set", Digit, 0, 0x7FFF0023, {}, 936, "← WM_PHONE_DIGIT '#' (0x0023) (lParam 0x7FFF0023)"},
        {"digit zero", Digit, 0, 0x00010000, {}, 936, "← WM_PHONE_DIGIT (0x0000) (lParam 0x00010000)"},
        {"digit, a Chinese character", Digit, 0, 0x4E2D, {}, 936, "← WM_PHONE_DIGIT '中' (0x4E2D)"},
        {"digit, a control character", Digit, 0, 0x000A, {}, 936, "← WM_PHONE_DIGIT (0x000A)"},
        {"digit, half a surrogate pair", Digit, 0, 0xD800, {}, 936, "← WM_PHONE_DIGIT (0xD800)"},
        {"digit, a quote", Digit, 0, '\'', {}, 936, "← WM_PHONE_DIGIT '\\'' (0x0027)"},
        {"mute on", MuteState, 0, 1, {}, 936, "← WM_PHONE_MUTE 1"},
        {"mute off", MuteState, 0, 0, {}, 936, "← WM_PHONE_MUTE 0"},
        {"mute 2, which the window ignores", MuteState, 0, 2, {}, 936, "← WM_PHONE_MUTE 2"},
        {"mute, bits above 7 set", MuteState, 0, 0x0101, {}, 936, "← WM_PHONE_MUTE 1 (lParam 0x00000101)"},
        {"devices changed", trace::DeviceChangeMessage, 7, 0, {}, 936, "← WM_DEVICECHANGE 7 DBT_DEVNODES_CHANGED"},
        {"a device arrived", trace::DeviceChangeMessage, 0x8000, 0x1234, {}, 936,
         "← WM_DEVICECHANGE 0x8000 DBT_DEVICEARRIVAL"},
        {"removed", trace::DeviceChangeMessage, 0x8004, 0, {}, 936, "← WM_DEVICECHANGE 0x8004 DBT_DEVICEREMOVECOMPLETE"},
        {"an event without a name", trace::DeviceChangeMessage, 0x1234, 0, {}, 936, "← WM_DEVICECHANGE 0x1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(trace::isTracedMessage(c.msg));
        EXPECT_EQ(trace::messageLine(c.msg, c.wParam, c.lParam, c.callerText, c.codePage), c.line);
    }
    for (unsigned other : {0x0010u, phone_message::First - 1, phone_message::Last + 1}) EXPECT_FALSE(trace::isTracedMessage(other));
}

struct TextCase {
    const char* name;
    std::string bytes;
    unsigned codePage;
    const char* shown;
};

TEST(QuotedTexts, DecodedFromTheirCodePageWithEveryByteRecoverable) {
    const TextCase cases[] = {
        {"digits", "13800138000", 936, "\"13800138000\""},
        {"empty", "", 936, "\"\""},
        {"GBK", "\xD6\xD0\xCE\xC4-7", 936, "\"中文-7\""},
        {"GBK with ASCII between", "\xBC\xD7 1 \xD2\xD2", 936, "\"甲 1 乙\""},
        {"a lead byte without its trail byte", "ab\xD6", 936, "\"ab\\xD6\""},
        {"a lead byte before ASCII", "\xD6" "1\xD6\xD0", 936, "\"\\xD61中\""},
        {"Western European", "caf\xE9 \x80", 1252, "\"café €\""},
        {"GBK bytes read as 1252", "\xD6\xD0", 1252, "\"ÖÐ\""},
        {"quote, backslash, control characters", "a\"b\\c\td\x7F", 1252, "\"a\\x22b\\x5Cc\\x09d\\x7F\""},
        {"the same in 936", "a\"b\\c\td", 936, "\"a\\x22b\\x5Cc\\x09d\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trace::quoteCodePageText(c.bytes, c.codePage), c.shown);
    }
}

TEST(QuotedTexts, NullPointerAndTextsLongerThanTheLibrarysBuffers) {
    EXPECT_EQ(trace::describeText(nullptr, 936), "NULL");
    const std::string exactly(254, '1');
    EXPECT_EQ(trace::describeText(exactly.c_str(), 936), "\"" + exactly + "\"");
    const std::string longer = std::string(254, '2') + std::string(46, '3');
    EXPECT_EQ(trace::describeText(longer.c_str(), 936), "\"" + std::string(254, '2') + "\" +46 more bytes");
    EXPECT_EQ(trace::quoteUtf8("甲\"1"), "\"甲\\x221\"");
}

struct CallCase {
    const char* name;
    std::string line;
    const char* expected;
};

TEST(CallLines, EveryKindOfArgumentAsTheLibraryGetsIt) {
    static const char digits[] = "9";
    static const char gbk[] = "\xD6\xD0";
    char filled[255] = "SN-1001";
    char unterminated[255];
    std::fill(std::begin(unterminated), std::end(unterminated), 'A');
    const CallCase cases[] = {
        {"no arguments", trace::callLine("InitDll", {}, 0, 0.02, 936), "→ InitDll() = 0"},
        {"a window", trace::callLine("BindWindow", {CallArg::window(0x000A0B2C)}, 0, 0.3, 936),
         "→ BindWindow(0x000A0B2C) = 0"},
        {"no window", trace::callLine("BindWindow", {CallArg::window(0)}, 0, 0.3, 936), "→ BindWindow(0x00000000) = 0"},
        {"the leading 0 and a text", trace::callLine("StartDial", {CallArg::integer(0), CallArg::text(digits)}, 0, 0.5, 936),
         "→ StartDial(0, \"9\") = 0"},
        {"a text in GBK", trace::callLine("SetSerialNo", {CallArg::integer(0), CallArg::text(gbk)}, -1, 0.5, 936),
         "→ SetSerialNo(0, \"中\") = -1"},
        {"a null text", trace::callLine("SetOutcode", {CallArg::integer(0), CallArg::text(nullptr)}, 0, 0.1, 936),
         "→ SetOutcode(0, NULL) = 0"},
        {"a flag", trace::callLine("Mute", {CallArg::integer(0), CallArg::integer(1)}, 0, 0.1, 936), "→ Mute(0, 1) = 0"},
        {"every duration code",
         trace::callLine("Flash", {CallArg::integer(0), CallArg::code(3)}, 0, 0.1, 936), "→ Flash(0, 3 (600ms)) = 0"},
        {"code 0", trace::callLine("ZhuanBo", {CallArg::integer(0), CallArg::code(0)}, 0, 0.1, 936),
         "→ ZhuanBo(0, 0 (100ms)) = 0"},
        {"code 4", trace::callLine("SetFlashTime", {CallArg::integer(0), CallArg::code(4)}, 0, 0.1, 936),
         "→ SetFlashTime(0, 4 (1000ms)) = 0"},
        {"a code out of range", trace::callLine("Flash", {CallArg::integer(0), CallArg::code(7)}, 0, 0.1, 936),
         "→ Flash(0, 7) = 0"},
        {"the hook state", trace::callLine("QueryPhoneStatus", {CallArg::integer(0)}, 1, 0.1, 936),
         "→ QueryPhoneStatus(0) = 1"},
        {"a buffer filled by the call",
         trace::callLine("GetSerialNo", {CallArg::integer(0), CallArg::filled(filled, sizeof filled)}, 0, 0.1, 936),
         "→ GetSerialNo(0, buffer → \"SN-1001\") = 0"},
        {"a duration over 1 ms", trace::callLine("StartRecordFile", {CallArg::integer(0), CallArg::text("a.mp3")}, 0, 12.345, 936),
         "→ StartRecordFile(0, \"a.mp3\") = 0  (12.35 ms)"},
        {"exactly 1 ms is not shown", trace::callLine("StopRecordFile", {CallArg::integer(0)}, 0, 1.0, 936),
         "→ StopRecordFile(0) = 0"},
        {"a pause", trace::sleepLine(200, 200.31), "→ Sleep(200)  (200.31 ms)"},
        {"no pause", trace::sleepLine(0, 0.01), "→ Sleep(0)"},
        {"called by name", trace::byNameLine("OffHookCtrl", trace::ByNameOutcome::Called, 0.2),
         "→ OffHookCtrl(0) by name = called"},
        {"a missing function", trace::byNameLine("HangUpCtrl", trace::ByNameOutcome::FunctionNotFound, 3.5),
         "→ HangUpCtrl(0) by name = function not found  (3.50 ms)"},
        {"a missing library", trace::byNameLine("OffHookCtrl", trace::ByNameOutcome::LibraryNotFound, 0.2),
         "→ OffHookCtrl(0) by name = usbdll.dll not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, c.expected);
    }
    // A buffer the library filled to the brim without a terminator: all of it, never past it.
    EXPECT_EQ(CallArg::filled(unterminated, sizeof unterminated).describe(936),
              "buffer → \"" + std::string(255, 'A') + "\"");
    EXPECT_EQ(CallArg::filled(nullptr, 255).describe(936), "buffer → NULL");
}

}  // namespace
