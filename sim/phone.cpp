#include "sim/phone.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "sim/driver.h"
#include "sim/fileOrder.h"
#include "sim/serialStore.h"

namespace sim {

namespace {

// USBDLL_SIM_DELAYS="Operation=ms;…" slows operations from the start, for tests that drive the
// library from another process: a phone that takes seconds to take a serial, say.
void delaysFromEnvironment(PhoneCore& core) {
    wchar_t text[256] = {};
    const DWORD n = GetEnvironmentVariableW(L"USBDLL_SIM_DELAYS", text, 256);
    if (n == 0 || n >= 256) return;
    std::wstring_view rest(text, n);
    while (!rest.empty()) {
        const std::wstring_view item = rest.substr(0, rest.find(L';'));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const auto eq = item.find(L'=');
        if (eq == std::wstring_view::npos) continue;
        const std::string operation(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(eq));
        core.delay(operation, static_cast<int32_t>(wcstol(std::wstring(item.substr(eq + 1)).c_str(), nullptr, 10)));
    }
}

}  // namespace

Phone::Phone() : idleEvent_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) { delaysFromEnvironment(core_); }

Phone& Phone::instance() {
    // Never destroyed: the driver thread runs until the process ends, and tearing it down in
    // DllMain, under the loader lock, would deadlock.
    static Phone* const phone = [] {
        auto* created = new Phone;
        startDriverThread(*created);
        return created;
    }();
    return *phone;
}

Phone::WakeDriver::~WakeDriver() {
    phone.changed_ = true;
    if (phone.idle_) {
        phone.idle_ = false;
        ResetEvent(phone.idleEvent_.get());
        if (phone.driverWindow_) PostMessageW(phone.driverWindow_, WM_DRIVER_WAKE, 0, 0);
    }
}

void Phone::attachDriver(HWND window) {
    std::lock_guard lock(mutex_);
    driverWindow_ = window;
    if (!idle_) PostMessageW(driverWindow_, WM_DRIVER_WAKE, 0, 0);  // a change came first
}

int32_t Phone::logCall(std::string_view operation, std::initializer_list<LogArg> args) {
    std::optional<FileTurn> turn;
    std::string line;
    int32_t delay = 0;
    {
        // The turn is taken with the line, so the file keeps the order of the log in memory.
        std::lock_guard lock(mutex_);
        line = core_.log.record(operation, args);
        delay = core_.delayOf(operation);
        turn.emplace(FileOrder::instance().take());
    }
    turn->run([&] { appendToLogFile(line); });
    return delay;
}

void Phone::PendingRecordingFiles::hold(PhoneCore& core) {
    files = core.takeRecordingFiles();
    if (!files.empty()) turn.emplace(FileOrder::instance().take());
}

RecordingFilesDone Phone::finish(PendingRecordingFiles& pending) {
    if (!pending.turn) return {};
    RecordingFilesDone done = pending.turn->run([&] { return makeRecordingFiles(pending.files); });
    if (!done.startedCreated) {
        change([&](PhoneCore& core) { core.abandonRecording(pending.files.startedRecording); });
    }
    return done;
}

std::optional<Report> Phone::nextReport() {
    std::lock_guard lock(mutex_);
    return core_.takeReport();
}

std::optional<PhoneSnapshot> Phone::takeChange() {
    PhoneSnapshot snapshot;
    {
        std::lock_guard lock(mutex_);
        if (!changed_) return std::nullopt;
        changed_ = false;
        snapshot.state = core_.state;
        snapshot.ringGeneration = core_.ringGeneration();
    }
    snapshot.serial = loadSerial();
    return snapshot;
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
