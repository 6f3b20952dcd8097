// The phone port as the event log sees it: every library call the console makes, the two by
// name and the pauses, passed on unchanged to the port beneath (the same calls, in the same
// order, with the same arguments, pauses and results) and written to the log with its
// arguments as the library gets them, its result and its duration.
#pragma once

#include <initializer_list>

#include "device/phonePort.h"
#include "trace/callLine.h"
#include "trace/eventLog.h"

namespace trace {

class TracedPort final : public PhonePort {
public:
    // `codePage`: the one the library reads its texts in (the system's ANSI code page).
    TracedPort(PhonePort& phone, EventLog& log, unsigned codePage) : phone_(phone), log_(log), codePage_(codePage) {}

    int32_t InitDll() override;
    int32_t BindWindow(HWND window) override;
    int32_t UnBindWindow() override;
    int32_t StartDial(int32_t zero, const char* digits) override;
    int32_t setLocalRecord(int32_t zero, int32_t on) override;
    int32_t setTalkRecord(int32_t zero, int32_t on) override;
    int32_t setLeaveRecord(int32_t zero, int32_t on) override;
    int32_t Bell(int32_t zero, int32_t on) override;
    int32_t SetDialTone(int32_t zero, int32_t on) override;
    int32_t SetAutoAnswer(int32_t zero, int32_t on) override;
    int32_t Hold(int32_t zero, int32_t on) override;
    int32_t Mute(int32_t zero, int32_t on) override;
    int32_t Flash(int32_t zero, int32_t code) override;
    int32_t ZhuanBo(int32_t zero, int32_t code) override;
    int32_t SetFlashTime(int32_t zero, int32_t code) override;
    int32_t SetOutcode(int32_t zero, const char* code) override;
    int32_t QueryPhoneStatus(int32_t zero) override;
    int32_t StartRecordFile(int32_t zero, const char* fileName) override;
    int32_t StopRecordFile(int32_t zero) override;
    int32_t GetSerialNo(int32_t zero, char* buffer) override;
    int32_t SetSerialNo(int32_t zero, const char* serial) override;
    CallByNameResult CallByName(const char* name) override;
    void Wait(unsigned milliseconds) override;

private:
    // Runs `call` and logs it, stamped when it began; the arguments are described after it
    // returns (a filled buffer then holds the answer).
    template <typename Call>
    int32_t traced(const char* operation, std::initializer_list<CallArg> args, Call call);

    PhonePort& phone_;
    EventLog& log_;
    unsigned codePage_;
};

}  // namespace trace
