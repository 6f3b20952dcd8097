#include "sim/phone.h"

#include "sim/driver.h"
#include "sim/serialStore.h"

namespace sim {

Phone::Phone() : idleEvent_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

Phone& Phone::instance() {
    // Never destroyed: the driver thread runs until the process ends, and tearing it down in
    // DllMain, under the loader lock, would deadlock.
    static Phone* const phone = [] {
        auto* created = new Phone;
        created->driverWindow_ = startDriverThread(*created);
        return created;
    }();
    return *phone;
}

Phone::WakeDriver::~WakeDriver() {
    phone.changed_ = true;
    if (phone.idle_) {
        phone.idle_ = false;
        ResetEvent(phone.idleEvent_.get());
        PostMessageW(phone.driverWindow_, WM_DRIVER_WAKE, 0, 0);
    }
}

std::optional<Report> Phone::nextReport() {
    std::lock_guard lock(mutex_);
    return core_.takeReport();
}

std::optional<PhoneSnapshot> Phone::takeChange() {
    std::lock_guard lock(mutex_);
    if (!changed_) return std::nullopt;
    changed_ = false;
    return PhoneSnapshot{core_.state, loadSerial(), core_.ringGeneration()};
}

bool Phone::settleIfIdle() {
    std::lock_guard lock(mutex_);
    if (changed_ || core_.hasReports()) return false;
    idle_ = true;
    SetEvent(idleEvent_.get());
    return true;
}

int32_t Phone::waitIdle(int32_t timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    HANDLE idle = idleEvent_.get();
    for (;;) {
        ULONGLONG now = GetTickCount64();
        DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &idle, left, QS_SENDMESSAGE, 0);
        if (woke == WAIT_OBJECT_0) return 0;
        if (woke != WAIT_OBJECT_0 + 1) return -1;
        // Reports sent to a window of this thread are handled here; posted messages stay queued.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace sim
