// The phone maker's driver library, usbdll.dll. device/ is the console's side of it (these
// declarations, the message numbers, texts for it, the call by name, the phone port) and uses
// nothing of the project but common/.
//
// These 21 operations are bound by the loader, so the console does not start without the
// library. OffHookCtrl and HangUpCtrl are deliberately absent: they are looked up by name
// at each use (see callByName.h). Every operation is stdcall with 32-bit integer results;
// the library exports them undecorated, which the import libraries made from usbdll.def map.
// `zero` is the leading argument the console always passes as 0 (see phonePort.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/phoneMessages.h"

extern "C" {
int32_t __stdcall InitDll();
int32_t __stdcall BindWindow(HWND window);
int32_t __stdcall UnBindWindow();

int32_t __stdcall StartDial(int32_t zero, const char* digits);

int32_t __stdcall setLocalRecord(int32_t zero, int32_t on);
int32_t __stdcall setTalkRecord(int32_t zero, int32_t on);
int32_t __stdcall setLeaveRecord(int32_t zero, int32_t on);
int32_t __stdcall Bell(int32_t zero, int32_t on);
int32_t __stdcall SetDialTone(int32_t zero, int32_t on);
int32_t __stdcall SetAutoAnswer(int32_t zero, int32_t on);
int32_t __stdcall Hold(int32_t zero, int32_t on);
int32_t __stdcall Mute(int32_t zero, int32_t on);

int32_t __stdcall Flash(int32_t zero, int32_t code);
int32_t __stdcall ZhuanBo(int32_t zero, int32_t code);
int32_t __stdcall SetFlashTime(int32_t zero, int32_t code);
int32_t __stdcall SetOutcode(int32_t zero, const char* code);  // null for no code

int32_t __stdcall QueryPhoneStatus(int32_t zero);  // 0 on hook, 1 off hook

int32_t __stdcall StartRecordFile(int32_t zero, const char* fileName);
int32_t __stdcall StopRecordFile(int32_t zero);

int32_t __stdcall GetSerialNo(int32_t zero, char* buffer);        // LibraryTextCapacity bytes; 0 on success
int32_t __stdcall SetSerialNo(int32_t zero, const char* serial);  // 0 on success
}

// The two operations called by name; same shape: int32_t __stdcall (int32_t zero).
using HookControlFunction = int32_t(__stdcall*)(int32_t zero);
