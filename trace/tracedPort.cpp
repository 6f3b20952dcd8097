#include "trace/tracedPort.h"

#include <chrono>

#include "device/libraryText.h"

namespace trace {
namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

CallArg flag(int32_t on) { return CallArg::integer(on); }

}  // namespace

template <typename Call>
int32_t TracedPort::traced(const char* operation, std::initializer_list<CallArg> args, Call call) {
    const auto at = Clock::now();
    const auto start = Steady::now();
    const int32_t result = call();
    const double ms = msSince(start);
    log_.add(callLine(operation, args, result, ms, codePage_), at);
    return result;
}

using A = CallArg;

int32_t TracedPort::InitDll() { return traced("InitDll", {}, [&] { return phone_.InitDll(); }); }
int32_t TracedPort::BindWindow(HWND window) {
    return traced("BindWindow", {A::window(reinterpret_cast<std::uintptr_t>(window))},
                  [&] { return phone_.BindWindow(window); });
}
int32_t TracedPort::UnBindWindow() { return traced("UnBindWindow", {}, [&] { return phone_.UnBindWindow(); }); }
int32_t TracedPort::StartDial(int32_t zero, const char* digits) {
    return traced("StartDial", {A::integer(zero), A::text(digits)}, [&] { return phone_.StartDial(zero, digits); });
}
int32_t TracedPort::setLocalRecord(int32_t zero, int32_t on) {
    return traced("setLocalRecord", {A::integer(zero), flag(on)}, [&] { return phone_.setLocalRecord(zero, on); });
}
int32_t TracedPort::setTalkRecord(int32_t zero, int32_t on) {
    return traced("setTalkRecord", {A::integer(zero), flag(on)}, [&] { return phone_.setTalkRecord(zero, on); });
}
int32_t TracedPort::setLeaveRecord(int32_t zero, int32_t on) {
    return traced("setLeaveRecord", {A::integer(zero), flag(on)}, [&] { return phone_.setLeaveRecord(zero, on); });
}
int32_t TracedPort::Bell(int32_t zero, int32_t on) {
    return traced("Bell", {A::integer(zero), flag(on)}, [&] { return phone_.Bell(zero, on); });
}
int32_t TracedPort::SetDialTone(int32_t zero, int32_t on) {
    return traced("SetDialTone", {A::integer(zero), flag(on)}, [&] { return phone_.SetDialTone(zero, on); });
}
int32_t TracedPort::SetAutoAnswer(int32_t zero, int32_t on) {
    return traced("SetAutoAnswer", {A::integer(zero), flag(on)}, [&] { return phone_.SetAutoAnswer(zero, on); });
}
int32_t TracedPort::Hold(int32_t zero, int32_t on) {
    return traced("Hold", {A::integer(zero), flag(on)}, [&] { return phone_.Hold(zero, on); });
}
int32_t TracedPort::Mute(int32_t zero, int32_t on) {
    return traced("Mute", {A::integer(zero), flag(on)}, [&] { return phone_.Mute(zero, on); });
}
int32_t TracedPort::Flash(int32_t zero, int32_t code) {
    return traced("Flash", {A::integer(zero), A::code(code)}, [&] { return phone_.Flash(zero, code); });
}
int32_t TracedPort::ZhuanBo(int32_t zero, int32_t code) {
    return traced("ZhuanBo", {A::integer(zero), A::code(code)}, [&] { return phone_.ZhuanBo(zero, code); });
}
int32_t TracedPort::SetFlashTime(int32_t zero, int32_t code) {
    return traced("SetFlashTime", {A::integer(zero), A::code(code)}, [&] { return phone_.SetFlashTime(zero, code); });
}
int32_t TracedPort::SetOutcode(int32_t zero, const char* code) {
    return traced("SetOutcode", {A::integer(zero), A::text(code)}, [&] { return phone_.SetOutcode(zero, code); });
}
int32_t TracedPort::QueryPhoneStatus(int32_t zero) {
    return traced("QueryPhoneStatus", {A::integer(zero)}, [&] { return phone_.QueryPhoneStatus(zero); });
}
int32_t TracedPort::StartRecordFile(int32_t zero, const char* fileName) {
    return traced("StartRecordFile", {A::integer(zero), A::text(fileName)},
                  [&] { return phone_.StartRecordFile(zero, fileName); });
}
int32_t TracedPort::StopRecordFile(int32_t zero) {
    return traced("StopRecordFile", {A::integer(zero)}, [&] { return phone_.StopRecordFile(zero); });
}
int32_t TracedPort::GetSerialNo(int32_t zero, char* buffer) {
    return traced("GetSerialNo", {A::integer(zero), A::filled(buffer, LibraryTextCapacity)},
                  [&] { return phone_.GetSerialNo(zero, buffer); });
}
int32_t TracedPort::SetSerialNo(int32_t zero, const char* serial) {
    return traced("SetSerialNo", {A::integer(zero), A::text(serial)}, [&] { return phone_.SetSerialNo(zero, serial); });
}

CallByNameResult TracedPort::CallByName(const char* name) {
    const auto at = Clock::now();
    const auto start = Steady::now();
    const CallByNameResult result = phone_.CallByName(name);
    const double ms = msSince(start);
    const ByNameOutcome outcome = result == CallByNameResult::Called            ? ByNameOutcome::Called
                                  : result == CallByNameResult::LibraryNotFound ? ByNameOutcome::LibraryNotFound
                                                                                : ByNameOutcome::FunctionNotFound;
    log_.add(byNameLine(name, outcome, ms), at);
    return result;
}

void TracedPort::Wait(unsigned milliseconds) {
    const auto at = Clock::now();
    const auto start = Steady::now();
    phone_.Wait(milliseconds);
    log_.add(sleepLine(milliseconds, msSince(start)), at);
}

}  // namespace trace
