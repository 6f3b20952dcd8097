// The one simulated phone of this process: PhoneCore behind a mutex, and the driver thread that
// delivers its reports. A change wakes the driver thread, which sends the queued reports in order
// and then shows the new state on the panel. A look holds the lock only to copy and wakes nobody.
// Nobody holds the mutex while a report is being sent or a file is read or written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/handles.h"
#include "sim/fileOrder.h"
#include "sim/phoneCore.h"

namespace sim {

struct PhoneSnapshot {
    PhoneState state;
    std::optional<std::string> serial;
    unsigned ringGeneration = 0;
};

class Phone {
public:
    // Started on first use, never from DllMain; lives until the process ends.
    static Phone& instance();

    // Alters the phone: its reports are delivered and the panel shows it.
    template <typename Change>
    decltype(auto) change(Change&& change) {
        std::lock_guard lock(mutex_);
        WakeDriver wake{*this};
        return change(core_);
    }

    // A library operation that alters the phone, unless a test forced its result or it needs a
    // phone that is unplugged: then nothing changes and nobody is woken.
    template <typename Act>
    int32_t operate(std::string_view operation, Needs needs, Act&& act) {
        std::lock_guard lock(mutex_);
        if (std::optional<int32_t> answer = core_.refusal(operation, needs)) return *answer;
        WakeDriver wake{*this};
        return act(core_);
    }

    // Changes that may start or end a recording: its files are made and written after the lock,
    // in their turn. operateRecording answers -1 when the call's own recording file fails.
    template <typename Act>
    int32_t operateRecording(std::string_view operation, Needs needs, Act&& act) {
        PendingRecordingFiles pending;
        int32_t answer = operate(operation, needs, [&](PhoneCore& core) {
            int32_t acted = act(core);
            pending.hold(core);
            return acted;
        });
        RecordingFilesDone done = finish(pending);
        const bool ownFileMade = pending.files.started ? done.startedCreated : done.endedWritten;
        return ownFileMade ? answer : -1;
    }
    template <typename Change>
    void changeRecording(Change&& change) {
        PendingRecordingFiles pending;
        this->change([&](PhoneCore& core) {
            change(core);
            pending.hold(core);
        });
        finish(pending);
    }

    // The simulator's own settings and the log in memory: nothing the panel shows or reports.
    template <typename Adjust>
    decltype(auto) adjust(Adjust&& adjust) {
        std::lock_guard lock(mutex_);
        return adjust(core_);
    }

    // A look: `copy` takes what it needs under the lock; nothing is marked or woken.
    template <typename Copy>
    decltype(auto) read(Copy&& copy) const {
        std::lock_guard lock(mutex_);
        return copy(std::as_const(core_));
    }

    // A change made outside the lock (the serial in the state file) is shown like any other.
    void markChanged() {
        change([](PhoneCore&) {});
    }

    // Logs a library call, in memory and then in the log file in call order; answers how long a
    // test made the operation take.
    int32_t logCall(std::string_view operation, std::initializer_list<LogArg> args);

    // Blocks until the driver thread has nothing left to do; handles messages sent to the
    // calling thread meanwhile. 0, or -1 on timeout.
    int32_t waitIdle(int32_t timeoutMs);

    // The driver thread's side.
    void attachDriver(HWND window);  // before the driver thread handles any message
    std::optional<Report> nextReport();
    std::optional<PhoneSnapshot> takeChange();  // the state, once after each change
    bool settleIfIdle();                        // true when no report and no change is left

private:
    Phone();
    struct PendingRecordingFiles {
        RecordingFiles files;
        std::optional<FileTurn> turn;
        void hold(PhoneCore& core);  // under the lock, so the files keep the order of the changes
    };
    RecordingFilesDone finish(PendingRecordingFiles& pending);
    struct WakeDriver {
        Phone& phone;
        ~WakeDriver();
    };

    mutable std::mutex mutex_;
    PhoneCore core_;
    bool changed_ = false;
    bool idle_ = true;
    unique_handle idleEvent_;
    HWND driverWindow_ = nullptr;  // set by the driver thread under the mutex, read under it
};

}  // namespace sim
