// The phone over usbdll.dll: each operation one call into the library, pauses as Sleep.
#pragma once

#include "device/phonePort.h"

// Implements PhonePort with the real library, so code holding a PhonePort reference can drive the
// phone without naming the usbdll functions. It has no fields: the window binding and the phone's
// state are kept outside this object, and a second instance would act on the same library.
class LibraryPort final : public PhonePort {
public:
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
    // The caller owns the buffer and should use its text only when the result is 0.
    int32_t GetSerialNo(int32_t zero, char* buffer) override;
    int32_t SetSerialNo(int32_t zero, const char* serial) override;
    // Unlike the operations above, a missing function shows up here as a result value instead of
    // stopping the program from starting.
    CallByNameResult CallByName(const char* name) override;
    void Wait(unsigned milliseconds) override;
};
