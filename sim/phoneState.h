// What the phone is doing and how it is set, and how that reads as text: the key=value lines
// of SimState and of the panel's state field, and the panel's one-line headline.
#pragma once

#include <optional>
#include <string>

namespace sim {

inline constexpr int FlashTimesMs[] = {100, 180, 300, 600, 1000};  // by duration code 0..4

struct PhoneState {
    bool plugged = true;
    bool offHook = false;
    bool ringer = true;
    bool dialTone = false;
    bool autoAnswer = false;
    bool hold = false;
    bool mute = false;
    bool localChannel = false;
    bool talkChannel = false;
    bool leaveChannel = false;
    int flashCode = 0;
    std::optional<std::string> outcode;  // none set, or the bytes received
    std::string dialled;                 // since the phone last went off hook
    bool recording = false;
    std::string recordFile;
    int rings = 0;                      // rings so far of the current call; 0: not ringing
    std::optional<std::string> caller;  // the last caller's number
    // The phone's serial memory, as a test or the panel sets it: a serial is kept only up to its
    // first serialKeepBytes bytes (negative: whole), and reading it can be made to fail.
    int serialKeepBytes = -1;
    bool serialReadFails = false;

    bool dialToneHeard() const { return offHook && dialTone && dialled.empty(); }
};

// Lines "key=value\n" in a fixed order: flags 0/1, hook on-hook/off-hook, flashTime in ms,
// texts quoted (control bytes, quote and backslash as \xHH; other bytes as received, in the
// ANSI code page), an empty value for a text that was never set.
std::string describeState(const PhoneState& state, const std::optional<std::string>& serial);

// "On hook", "Off hook, dial tone", "Ringing", "Ringing (silent)", with ", on hold",
// ", muted" and a leading "Unplugged; " as they apply.
std::string stateHeadline(const PhoneState& state);

}  // namespace sim
