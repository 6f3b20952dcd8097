// How every library operation of the simulated usbdll.dll is run: it is logged; a slow one (made
// so by a test) waits outside the lock; a result forced by a test is answered instead of acting;
// an operation that needs the phone answers -1 while it is unplugged; otherwise it acts.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "sim/phone.h"
#include "sim/readableLog.h"

namespace sim {

inline void logAndWait(Phone& phone, std::string_view operation, std::initializer_list<LogArg> args) {
    if (int32_t delay = phone.logCall(operation, args); delay > 0) Sleep(static_cast<DWORD>(delay));
}

// An operation that alters the phone: `act(PhoneCore&)` runs under the lock.
template <typename Act>
int32_t libraryCall(std::string_view operation, std::initializer_list<LogArg> args, Needs needs, Act act) {
    Phone& phone = Phone::instance();
    const SYSTEMTIME at = localNow();
    logAndWait(phone, operation, args);
    const int32_t result = phone.operate(operation, needs, act);
    logReadableCall(at, operation, args, result);
    return result;
}

// An operation that starts or ends a recording: its file is made or written after the lock.
template <typename Act>
int32_t libraryRecordingCall(std::string_view operation, std::initializer_list<LogArg> args, Needs needs, Act act) {
    Phone& phone = Phone::instance();
    const SYSTEMTIME at = localNow();
    logAndWait(phone, operation, args);
    const int32_t result = phone.operateRecording(operation, needs, act);
    logReadableCall(at, operation, args, result);
    return result;
}

// An operation that only looks at the phone, or works on files: `act(const PhoneState&)` runs
// outside the lock on a copy of the state, and nothing is shown or woken.
template <typename Act>
int32_t libraryLook(std::string_view operation, std::initializer_list<LogArg> args, Needs needs, Act act) {
    Phone& phone = Phone::instance();
    const SYSTEMTIME at = localNow();
    logAndWait(phone, operation, args);
    std::optional<int32_t> refused;
    PhoneState state;
    phone.read([&](const PhoneCore& core) {
        refused = core.refusal(operation, needs);
        if (!refused) state = core.state;
    });
    const int32_t result = refused ? *refused : act(state);
    logReadableCall(at, operation, args, result);
    return result;
}

// The names a test may force results for.
bool isLibraryOperation(std::string_view operation);

}  // namespace sim
