// The one simulated phone of this process: PhoneCore behind a mutex, and the driver thread that
// delivers its reports. Every change made through locked() wakes the driver thread, which sends
// the queued reports in order and then shows the new state on the panel; nobody holds the
// mutex while a report is being sent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/handles.h"
#include "sim/phoneCore.h"

namespace sim {

struct PhoneSnapshot {
    PhoneState state;
    std::optional<std::string> serial;
    unsigned ringGeneration;
};

class Phone {
public:
    // Started on first use, never from DllMain; lives until the process ends.
    static Phone& instance();

    template <typename Change>
    decltype(auto) locked(Change&& change) {
        std::lock_guard lock(mutex_);
        WakeDriver wake{*this};
        return change(core_);
    }

    // Blocks until the driver thread has nothing left to do; handles messages sent to the
    // calling thread meanwhile. 0, or -1 on timeout.
    int32_t waitIdle(int32_t timeoutMs);

    // The driver thread's side.
    std::optional<Report> nextReport();
    std::optional<PhoneSnapshot> takeChange();  // the state, once after each change
    bool settleIfIdle();                        // true when no report and no change is left

private:
    Phone();
    struct WakeDriver {
        Phone& phone;
        ~WakeDriver();
    };

    std::mutex mutex_;
    PhoneCore core_;
    bool changed_ = false;
    bool idle_ = true;
    unique_handle idleEvent_;
    HWND driverWindow_ = nullptr;
};

}  // namespace sim
