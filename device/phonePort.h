// The phone as the console's handlers use it: the library's operations, the two called by
// name, and the pauses the console makes between them. LibraryPort (libraryPort.h) is the
// real one, over usbdll.dll.
//
// `zero`: the leading argument of every phone operation of the library, which the console
// always passes as 0. Its meaning is the library's and not documented to us; by its place it
// presumably picks a phone or line where there are several, and this console drives one. The
// simulated library writes it into its call log and otherwise ignores it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/callByName.h"

class PhonePort {
public:
    virtual ~PhonePort() = default;

    virtual int32_t InitDll() = 0;
    virtual int32_t BindWindow(HWND window) = 0;
    virtual int32_t UnBindWindow() = 0;
    virtual int32_t StartDial(int32_t zero, const char* digits) = 0;
    virtual int32_t setLocalRecord(int32_t zero, int32_t on) = 0;
    virtual int32_t setTalkRecord(int32_t zero, int32_t on) = 0;
    virtual int32_t setLeaveRecord(int32_t zero, int32_t on) = 0;
    virtual int32_t Bell(int32_t zero, int32_t on) = 0;
    virtual int32_t SetDialTone(int32_t zero, int32_t on) = 0;
    virtual int32_t SetAutoAnswer(int32_t zero, int32_t on) = 0;
    virtual int32_t Hold(int32_t zero, int32_t on) = 0;
    virtual int32_t Mute(int32_t zero, int32_t on) = 0;
    virtual int32_t Flash(int32_t zero, int32_t code) = 0;
    virtual int32_t ZhuanBo(int32_t zero, int32_t code) = 0;
    virtual int32_t SetFlashTime(int32_t zero, int32_t code) = 0;
    virtual int32_t SetOutcode(int32_t zero, const char* code) = 0;
    virtual int32_t QueryPhoneStatus(int32_t zero) = 0;
    virtual int32_t StartRecordFile(int32_t zero, const char* fileName) = 0;
    virtual int32_t StopRecordFile(int32_t zero) = 0;
    virtual int32_t GetSerialNo(int32_t zero, char* buffer) = 0;
    virtual int32_t SetSerialNo(int32_t zero, const char* serial) = 0;
    // OffHookCtrl and HangUpCtrl: looked up at each use (callByName.h).
    virtual CallByNameResult CallByName(const char* name) = 0;

    // The console's pauses between operations; the caller blocks, as the operator's window does.
    virtual void Wait(unsigned milliseconds) = 0;
};
