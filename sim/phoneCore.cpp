/*
 * Turns user actions, library operations and ring ticks into changes of the phone's state, and
 * queues the messages the host should hear. Nothing is sent here: messages wait in a queue read
 * from the front, so they leave in the order of the changes. Recordings likewise only leave file
 * work to be collected. No method locks, so the caller must hold the lock that guards the object.
 */
#include "sim/phoneCore.h"

#include <utility>

namespace sim {

std::optional<int32_t> PhoneCore::forcedResult(std::string_view operation) const {
    auto it = forced_.find(operation);
    if (it == forced_.end()) return std::nullopt;
    return it->second;
}

std::optional<int32_t> PhoneCore::refusal(std::string_view operation, Needs needs) const {
    // A forced result comes before the cable check, so a forced 0 is answered even while
    // unplugged.
    if (std::optional<int32_t> forced = forcedResult(operation)) return forced;
    if (needs == Needs::Phone && !state.plugged) return -1;
    return std::nullopt;
}

void PhoneCore::report(UINT message, LPARAM lParam, std::optional<std::string> callerText) {
    // An unplugged phone and an unbound window hear nothing.
    if (!state.plugged || !bound_ || !window_) return;
    // The report keeps its own target, so binding another window later does not redirect messages
    // already queued.
    reports_.push_back({window_, message, 0, lParam, std::move(callerText)});
}

std::optional<Report> PhoneCore::takeReport() {
    if (reports_.empty()) return std::nullopt;
    Report next = std::move(reports_.front());
    reports_.pop_front();
    return next;
}

int32_t PhoneCore::bindWindow(HWND window) {
    if (window) window_ = window;
    if (!window_) return -1;  // BindWindow(0) with no window bound before
    bound_ = true;
    report(phone_message::Connected);
    return 0;
}

void PhoneCore::setHook(bool offHook) {
    state.offHook = offHook;
    if (offHook) {
        stopRinging();
    } else {
        state.dialled.clear();
    }
    report(offHook ? phone_message::OffHook : phone_message::OnHook);
}

void PhoneCore::setMute(int32_t flag) {
    // The state keeps a flag, the message the value as given: 5 stores true and reports 5.
    state.mute = flag != 0;
    report(phone_message::MuteState, static_cast<LPARAM>(flag));
}

void PhoneCore::ring(const char* caller) {
    state.caller = caller ? std::optional<std::string>(caller) : std::nullopt;
    // Off hook, the caller's number still arrives (a waiting call), but nothing rings.
    if (!state.offHook) {
        state.rings = 1;
        // A second call while still ringing starts again at 1 and counts as a new ring.
        ++ringGeneration_;
    }
    if (caller) {
        report(phone_message::Caller, 0, std::string(caller));
    } else {
        report(phone_message::Caller, 0);
    }
}

void PhoneCore::stopRinging() {
    if (state.rings == 0) return;
    state.rings = 0;
    ++ringGeneration_;
}

void PhoneCore::ringTick() {
    if (state.rings == 0) return;
    // From rings = 1, automatic answering lifts on the second tick; otherwise five ticks count up
    // to 6 and the sixth stops.
    if (state.autoAnswer && state.rings >= AutoAnswerRings) {
        setHook(true);
    } else if (state.rings >= RingsBeforeGivingUp) {
        stopRinging();  // the caller gave up
    } else {
        ++state.rings;
    }
}

void PhoneCore::pressKey(int32_t codeUnit) {
    unsigned character = static_cast<uint32_t>(codeUnit) & 0xFFFF;
    // Only the low 16 bits choose the character, and on hook nothing is dialled: 0x10035 adds '5'
    // but is reported whole.
    if (state.offHook && character >= 0x20 && character <= 0x7E) state.dialled += static_cast<char>(character);
    report(phone_message::Digit, static_cast<LPARAM>(static_cast<uint32_t>(codeUnit)));
}

bool PhoneCore::plug() {
    if (state.plugged) return false;
    // Set before reporting, because report() drops messages while unplugged; unplug() reports
    // first for the same reason.
    state.plugged = true;
    report(phone_message::Connected);
    // The system tells every top-level window that devices changed, bound or not.
    if (window_) reports_.push_back({window_, WM_DEVICECHANGE, DevNodesChanged, 0, std::nullopt});
    return true;
}

bool PhoneCore::unplug() {
    if (!state.plugged) return false;
    report(phone_message::Disconnected);
    if (state.recording) stopRecording();
    stopRinging();
    state.plugged = false;
    return true;
}

int32_t PhoneCore::startRecording(const char* fileName) {
    // Ending the old recording first leaves both its file and the new one in the same batch of
    // work.
    if (state.recording) stopRecording();
    state.recording = true;
    state.recordFile = fileName;
    recordingStart_ = std::chrono::steady_clock::now();
    recordingFiles_.started = fileName;
    recordingFiles_.startedRecording = ++recordingNumber_;
    return 0;
}

int32_t PhoneCore::stopRecording() {
    if (!state.recording) return -1;
    state.recording = false;
    auto elapsed = std::chrono::steady_clock::now() - recordingStart_;
    recordingFiles_.ended = {state.recordFile, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()};
    return 0;
}

RecordingFiles PhoneCore::takeRecordingFiles() { return std::exchange(recordingFiles_, RecordingFiles{}); }

void PhoneCore::abandonRecording(unsigned recording) {
    // Another recording may have started since the lock was released; the number keeps a late
    // failure from ending that one.
    if (state.recording && recordingNumber_ == recording) state.recording = false;
}

void PhoneCore::reset() {
    // Clearing the state alone would zero the rings without changing the generation.
    stopRinging();
    unsigned generation = ringGeneration_;
    state = PhoneState{};
    ringGeneration_ = generation;
}

}  // namespace sim
