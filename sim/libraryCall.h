// How every library operation of the simulated usbdll.dll is run: under the phone's lock, it is
// logged; a result forced by a test is answered instead of acting; an operation that needs the
// phone answers -1 while it is unplugged; otherwise it acts.
#pragma once

#include <initializer_list>
#include <string_view>

#include "sim/phone.h"

namespace sim {

enum class Needs { Host, Phone };  // Host: InitDll and the window binding work unplugged

template <typename Act>
int32_t libraryCall(std::string_view operation, std::initializer_list<LogArg> args, Needs needs, Act act) {
    // A slow operation is logged when called and waits outside the lock, as a phone busy with it
    // would, before it acts.
    const int32_t delay = Phone::instance().locked([&](PhoneCore& core) {
        core.log.record(operation, args);
        return core.delayOf(operation);
    });
    if (delay > 0) Sleep(static_cast<DWORD>(delay));
    return Phone::instance().locked([&](PhoneCore& core) -> int32_t {
        if (std::optional<int32_t> forced = core.forcedResult(operation)) return *forced;
        if (needs == Needs::Phone && !core.state.plugged) return -1;
        return act(core);
    });
}

// The names a test may force results for.
bool isLibraryOperation(std::string_view operation);

}  // namespace sim
