// The traced phone port over a port that records what reaches it: every operation arrives
// beneath exactly as it was made (the same arguments, pointers and order, its result handed
// back unchanged), and its line shows the arguments as the library gets them.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "trace/tracedPort.h"

namespace {

// The phone beneath: records each call, answers the result the test set.
class RecordingPort final : public PhonePort {
public:
    std::vector<std::string> calls;
    int32_t result = 0;

    int32_t InitDll() override { return note("InitDll"); }
    int32_t BindWindow(HWND window) override { return note("BindWindow " + pointer(window)); }
    int32_t UnBindWindow() override { return note("UnBindWindow"); }
    int32_t StartDial(int32_t zero, const char* digits) override { return note("StartDial", zero, digits); }
    int32_t setLocalRecord(int32_t zero, int32_t on) override { return note("setLocalRecord", zero, on); }
    int32_t setTalkRecord(int32_t zero, int32_t on) override { return note("setTalkRecord", zero, on); }
    int32_t setLeaveRecord(int32_t zero, int32_t on) override { return note("setLeaveRecord", zero, on); }
    int32_t Bell(int32_t zero, int32_t on) override { return note("Bell", zero, on); }
    int32_t SetDialTone(int32_t zero, int32_t on) override { return note("SetDialTone", zero, on); }
    int32_t SetAutoAnswer(int32_t zero, int32_t on) override { return note("SetAutoAnswer", zero, on); }
    int32_t Hold(int32_t zero, int32_t on) override { return note("Hold", zero, on); }
    int32_t Mute(int32_t zero, int32_t on) override { return note("Mute", zero, on); }
    int32_t Flash(int32_t zero, int32_t code) override { return note("Flash", zero, code); }
    int32_t ZhuanBo(int32_t zero, int32_t code) override { return note("ZhuanBo", zero, code); }
    int32_t SetFlashTime(int32_t zero, int32_t code) override { return note("SetFlashTime", zero, code); }
    int32_t SetOutcode(int32_t zero, const char* code) override { return note("SetOutcode", zero, code); }
    int32_t QueryPhoneStatus(int32_t zero) override { return note("QueryPhoneStatus " + std::to_string(zero)); }
    int32_t StartRecordFile(int32_t zero, const char* name) override { return note("StartRecordFile", zero, name); }
    int32_t StopRecordFile(int32_t zero) override { return note("StopRecordFile " + std::to_string(zero)); }
    int32_t GetSerialNo(int32_t zero, char* buffer) override {
        lstrcpyA(buffer, "SN-7");
        return note("GetSerialNo", zero, buffer);
    }
    int32_t SetSerialNo(int32_t zero, const char* serial) override { return note("SetSerialNo", zero, serial); }
    CallByNameResult CallByName(const char* name) override {
        note(std::string("CallByName ") + name);
        return CallByNameResult::FunctionNotFound;
    }
    void Wait(unsigned ms) override {
        note("Wait " + std::to_string(ms));
        Sleep(ms);
    }

private:
    static std::string pointer(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }
    int32_t note(std::string call) {
        calls.push_back(std::move(call));
        return result;
    }
    int32_t note(const char* op, int32_t zero, int32_t value) {
        return note(std::string(op) + " " + std::to_string(zero) + " " + std::to_string(value));
    }
    // The pointer itself, so that a copy made on the way would show.
    int32_t note(const char* op, int32_t zero, const char* text) {
        return note(std::string(op) + " " + std::to_string(zero) + " " + pointer(text));
    }
};

std::string withoutTime(const std::string& line) {
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d )"), duration(R"(  \(\d+\.\d\d ms\)$)");
    return std::regex_replace(std::regex_replace(line, stamp, ""), duration, "");
}

std::string at(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

struct OperationCase {
    const char* name;
    std::function<int32_t(PhonePort&)> call;
    std::string reached;  // what the port beneath got
    std::string line;
};

TEST(TracedPort, EveryOperationReachesThePhoneUnchangedAndIsTracedAsItGoes) {
    static const char digits[] = "0755", outcode[] = "9", file[] = "20261215093005.mp3", serial[] = "\xBC\xD7-7";
    static char buffer[255];
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x000A0B2C));
    const OperationCase cases[] = {
        {"InitDll", [](PhonePort& p) { return p.InitDll(); }, "InitDll", "→ InitDll() = 5"},
        {"BindWindow", [&](PhonePort& p) { return p.BindWindow(window); }, "BindWindow " + at(window),
         "→ BindWindow(0x000A0B2C) = 5"},
        {"BindWindow 0", [](PhonePort& p) { return p.BindWindow(nullptr); }, "BindWindow 0", "→ BindWindow(0x00000000) = 5"},
        {"UnBindWindow", [](PhonePort& p) { return p.UnBindWindow(); }, "UnBindWindow", "→ UnBindWindow() = 5"},
        {"StartDial", [](PhonePort& p) { return p.StartDial(0, digits); }, "StartDial 0 " + at(digits),
         "→ StartDial(0, \"0755\") = 5"},
        {"setLocalRecord", [](PhonePort& p) { return p.setLocalRecord(0, 1); }, "setLocalRecord 0 1",
         "→ setLocalRecord(0, 1) = 5"},
        {"setTalkRecord", [](PhonePort& p) { return p.setTalkRecord(0, 0); }, "setTalkRecord 0 0",
         "→ setTalkRecord(0, 0) = 5"},
        {"setLeaveRecord", [](PhonePort& p) { return p.setLeaveRecord(0, 1); }, "setLeaveRecord 0 1",
         "→ setLeaveRecord(0, 1) = 5"},
        {"Bell", [](PhonePort& p) { return p.Bell(0, 0); }, "Bell 0 0", "→ Bell(0, 0) = 5"},
        {"SetDialTone", [](PhonePort& p) { return p.SetDialTone(0, 1); }, "SetDialTone 0 1", "→ SetDialTone(0, 1) = 5"},
        {"SetAutoAnswer", [](PhonePort& p) { return p.SetAutoAnswer(0, 1); }, "SetAutoAnswer 0 1",
         "→ SetAutoAnswer(0, 1) = 5"},
        {"Hold", [](PhonePort& p) { return p.Hold(0, 1); }, "Hold 0 1", "→ Hold(0, 1) = 5"},
        {"Mute", [](PhonePort& p) { return p.Mute(0, 0); }, "Mute 0 0", "→ Mute(0, 0) = 5"},
        {"Flash", [](PhonePort& p) { return p.Flash(0, 3); }, "Flash 0 3", "→ Flash(0, 3 (600ms)) = 5"},
        {"ZhuanBo", [](PhonePort& p) { return p.ZhuanBo(0, 1); }, "ZhuanBo 0 1", "→ ZhuanBo(0, 1 (180ms)) = 5"},
        {"SetFlashTime", [](PhonePort& p) { return p.SetFlashTime(0, 4); }, "SetFlashTime 0 4",
         "→ SetFlashTime(0, 4 (1000ms)) = 5"},
        {"SetOutcode", [](PhonePort& p) { return p.SetOutcode(0, outcode); }, "SetOutcode 0 " + at(outcode),
         "→ SetOutcode(0, \"9\") = 5"},
        {"SetOutcode null", [](PhonePort& p) { return p.SetOutcode(0, nullptr); }, "SetOutcode 0 0",
         "→ SetOutcode(0, NULL) = 5"},
        {"QueryPhoneStatus", [](PhonePort& p) { return p.QueryPhoneStatus(0); }, "QueryPhoneStatus 0",
         "→ QueryPhoneStatus(0) = 5"},
        {"StartRecordFile", [](PhonePort& p) { return p.StartRecordFile(0, file); }, "StartRecordFile 0 " + at(file),
         "→ StartRecordFile(0, \"20261215093005.mp3\") = 5"},
        {"StopRecordFile", [](PhonePort& p) { return p.StopRecordFile(0); }, "StopRecordFile 0", "→ StopRecordFile(0) = 5"},
        {"GetSerialNo", [](PhonePort& p) { return p.GetSerialNo(0, buffer); }, "GetSerialNo 0 " + at(buffer),
         "→ GetSerialNo(0, buffer → \"SN-7\") = 5"},
        {"SetSerialNo in GBK", [](PhonePort& p) { return p.SetSerialNo(0, serial); }, "SetSerialNo 0 " + at(serial),
         "→ SetSerialNo(0, \"甲-7\") = 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort phone;
        phone.result = 5;
        trace::EventLog log;
        trace::TracedPort traced(phone, log, 936);
        EXPECT_EQ(c.call(traced), 5) << "the result comes back unchanged";
        EXPECT_EQ(phone.calls, std::vector<std::string>{c.reached});
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(withoutTime(lines[0]), c.line);
    }
}

TEST(TracedPort, PausesAndCallsByNameGoThroughWithTheirDurations) {
    RecordingPort phone;
    trace::EventLog log;
    trace::TracedPort traced(phone, log, 1252);
    traced.Wait(30);
    EXPECT_EQ(traced.CallByName("OffHookCtrl"), CallByNameResult::FunctionNotFound);
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"Wait 30", "CallByName OffHookCtrl"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d → Sleep\(30\)  \(\d\d\.\d\d ms\))")))
        << lines[0];
    EXPECT_EQ(withoutTime(lines[1]), "→ OffHookCtrl(0) by name = function not found");
}

}  // namespace
