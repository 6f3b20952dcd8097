// The simulated usbdll.dll's own exports, for tests: the phone's user and its cable, forced
// results, the call log and the state. The console never calls these.
#pragma once

#include <cstdint>

extern "C" {
// The phone rings with this caller number (ANSI). Reports phone_message::Caller with a pointer to a copy
// owned by the simulator (valid until the next ring); a null caller reports lParam 0.
int32_t __stdcall SimRing(const char* callerAnsi);
// A key on the phone: reports phone_message::Digit with lParam = codeUnit, all 32 bits as given.
int32_t __stdcall SimKeyDigit(int32_t codeUnit);
int32_t __stdcall SimLiftHandset();     // off hook, phone_message::OffHook
int32_t __stdcall SimReplaceHandset();  // on hook, phone_message::OnHook
int32_t __stdcall SimPressMute();       // toggles mute, phone_message::MuteState
int32_t __stdcall SimUnplug();          // phone_message::Disconnected
int32_t __stdcall SimPlug();            // phone_message::Connected, then WM_DEVICECHANGE DBT_DEVNODES_CHANGED

// Forces the result of a library operation (by its exported name) until SimClearResults: the
// call is logged and answers `result`, and does nothing else. -1 for an unknown name.
int32_t __stdcall SimSetResult(const char* operation, int32_t result);
// Makes an operation slow: it is logged when called, then waits `ms` before it acts. Cleared by
// SimClearResults.
int32_t __stdcall SimSetDelay(const char* operation, int32_t ms);
int32_t __stdcall SimClearResults();

// The calls this process made, one line each; copies at most size-1 bytes and a terminator,
// returns the full length.
int32_t __stdcall SimCallLog(char* buffer, int32_t size);
int32_t __stdcall SimClearLog();

// 0 once every queued report has been delivered and the panel shows the state, -1 on timeout.
// Handles messages sent to the calling thread while it waits (reports to a window of its own).
int32_t __stdcall SimWaitIdle(int32_t timeoutMs);

// The phone's state as key=value lines (the panel's state field shows the same lines).
int32_t __stdcall SimState(char* buffer, int32_t size);
// Factory state: plugged, on hook, ringer on, everything else off, no serial (the state file
// is removed). Reports nothing; keeps the bound window, the forced results and the log.
int32_t __stdcall SimResetState();
// The phone's serial memory: SetSerialNo keeps only the first keepBytes bytes of a serial
// (negative: all of it, as at the start); readFails non-zero makes GetSerialNo answer -1. Part of
// the phone's state: SimResetState sets it back.
int32_t __stdcall SimSetSerialMemory(int32_t keepBytes, int32_t readFails);
}
