// The simulator's own exports: the phone's user and cable, forced results, log and state.
#include <algorithm>
#include <cstring>

#include "sim/libraryCall.h"
#include "sim/serialStore.h"
#include "sim/simApi.h"

using sim::Phone;
using sim::PhoneCore;

namespace {

// Returns the full length even when the copy is cut, so a null buffer or size 0 just measures.
// "abcdef" with size 4 copies "abc" and returns 6; a buffer of 7 holds it all.
int32_t copyOut(const std::string& text, char* buffer, int32_t size) {
    if (buffer && size > 0) {
        size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

// The phone's user and cable: changes that are reported and shown.
template <typename Act>
int32_t onPhone(Act act) {
    // change() wakes the driver thread even if the action altered nothing, and the answer is 0
    // either way.
    return Phone::instance().change([&](PhoneCore& core) -> int32_t {
        act(core);
        return 0;
    });
}

// Forced results, delays and the log: nothing the phone shows.
template <typename Act>
int32_t onSettings(Act act) {
    // adjust() takes the same lock but wakes nobody, so a test can alter settings without causing
    // a panel update.
    return Phone::instance().adjust([&](PhoneCore& core) -> int32_t {
        act(core);
        return 0;
    });
}

}  // namespace

extern "C" {

int32_t __stdcall SimRing(const char* callerAnsi) {
    return onPhone([&](PhoneCore& core) { core.ring(callerAnsi); });
}

int32_t __stdcall SimKeyDigit(int32_t codeUnit) {
    return onPhone([&](PhoneCore& core) { core.pressKey(codeUnit); });
}

int32_t __stdcall SimLiftHandset() {
    return onPhone([](PhoneCore& core) { core.setHook(true); });
}

int32_t __stdcall SimReplaceHandset() {
    return onPhone([](PhoneCore& core) { core.setHook(false); });
}

int32_t __stdcall SimPressMute() {
    // The old flag is read under the same lock that sets the new one, so two presses at once
    // cannot both see the same value.
    return onPhone([](PhoneCore& core) { core.setMute(!core.state.mute); });
}

int32_t __stdcall SimUnplug() {
    bool unplugged = false;
    // The file of a recording ended here is written before this returns, but a failure to write it
    // does not alter the answer; -1 means the phone was already unplugged.
    Phone::instance().changeRecording([&](PhoneCore& core) { unplugged = core.unplug(); });  // ends a recording
    return unplugged ? 0 : -1;
}

int32_t __stdcall SimPlug() {
    return Phone::instance().change([](PhoneCore& core) { return core.plug() ? 0 : -1; });
}

int32_t __stdcall SimSetResult(const char* operation, int32_t result) {
    if (!operation || !sim::isLibraryOperation(operation)) return -1;
    return onSettings([&](PhoneCore& core) { core.forceResult(operation, result); });
}

int32_t __stdcall SimSetDelay(const char* operation, int32_t ms) {
    if (!operation || !sim::isLibraryOperation(operation) || ms < 0) return -1;
    return onSettings([&](PhoneCore& core) { core.delay(operation, ms); });
}

int32_t __stdcall SimClearResults() {
    // Delays go too, including those taken from the environment at the start.
    return onSettings([](PhoneCore& core) { core.clearForcedResults(); });
}

int32_t __stdcall SimCallLog(char* buffer, int32_t size) {
    // The text is copied under the lock and the caller's buffer filled after it is released.
    std::string log = Phone::instance().read([](const PhoneCore& core) { return core.log.text(); });
    return copyOut(log, buffer, size);
}

int32_t __stdcall SimClearLog() {
    return onSettings([](PhoneCore& core) { core.log.clear(); });
}

int32_t __stdcall SimWaitIdle(int32_t timeoutMs) { return Phone::instance().waitIdle(timeoutMs); }

int32_t __stdcall SimState(char* buffer, int32_t size) {
    // The state is copied first because loading the serial reads a file, which must not happen
    // under the phone's lock.
    sim::PhoneState state = Phone::instance().read([](const PhoneCore& core) { return core.state; });
    return copyOut(sim::describeState(state, sim::loadSerial()), buffer, size);
}

int32_t __stdcall SimSetSerialMemory(int32_t keepBytes, int32_t readFails) {
    return Phone::instance().change([&](PhoneCore& core) {
        core.state.serialKeepBytes = keepBytes < 0 ? -1 : keepBytes;
        core.state.serialReadFails = readFails != 0;
        return 0;
    });
}

int32_t __stdcall SimResetState() {
    // The state file goes first, so that the panel, woken by the reset, shows no serial.
    bool forgotten = sim::forgetSerial();
    // The reset happens even if the state file could not be removed; -1 then tells only of the
    // file.
    Phone::instance().change([](PhoneCore& core) { core.reset(); });
    return forgotten ? 0 : -1;
}

}  // extern "C"
