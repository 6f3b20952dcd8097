/*
 * Formats a phone state as key=value lines and as a one-line headline. Both functions work only on
 * their arguments, so a caller can pass a copy taken earlier and needs no lock here. The serial is
 * a separate argument because PhoneState does not hold it.
 */
#include "sim/phoneState.h"

#include "sim/textEscape.h"

namespace sim {

static std::string optionalText(const std::optional<std::string>& text) {
    return text ? quoteText(*text, HighBytes::Keep) : std::string();
}

std::string describeState(const PhoneState& s, const std::optional<std::string>& serial) {
    // flashCode indexes the table directly and must be 0..4; code 2 prints flashTime=300.
    // recordFile keeps its name in the state after a recording ends, so it is printed only while
    // recording.
    const std::pair<const char*, std::string> lines[] = {
        {"plugged", std::to_string(s.plugged)},
        {"hook", s.offHook ? "off-hook" : "on-hook"},
        {"ringer", std::to_string(s.ringer)},
        {"dialTone", std::to_string(s.dialTone)},
        {"autoAnswer", std::to_string(s.autoAnswer)},
        {"hold", std::to_string(s.hold)},
        {"mute", std::to_string(s.mute)},
        {"localChannel", std::to_string(s.localChannel)},
        {"talkChannel", std::to_string(s.talkChannel)},
        {"leaveChannel", std::to_string(s.leaveChannel)},
        {"flashTime", std::to_string(FlashTimesMs[s.flashCode])},
        {"outcode", optionalText(s.outcode)},
        {"dialled", quoteText(s.dialled, HighBytes::Keep)},
        {"serial", optionalText(serial)},
        {"recording", std::to_string(s.recording)},
        {"recordFile", s.recording ? quoteText(s.recordFile, HighBytes::Keep) : std::string()},
        {"rings", std::to_string(s.rings)},
        {"caller", optionalText(s.caller)},
    };
    std::string text;
    for (const auto& [key, value] : lines) text += std::string(key) + "=" + value + "\n";
    return text;
}

std::string stateHeadline(const PhoneState& s) {
    std::string line = s.plugged ? "" : "Unplugged; ";
    // Ringing is tested before the hook, so it wins; unplugged, off hook and muted without dial
    // tone reads "Unplugged; Off hook, muted".
    if (s.rings > 0) {
        line += s.ringer ? "Ringing" : "Ringing (silent)";
    } else if (s.offHook) {
        line += s.dialToneHeard() ? "Off hook, dial tone" : "Off hook";
    } else {
        line += "On hook";
    }
    if (s.hold) line += ", on hold";
    if (s.mute) line += ", muted";
    return line;
}

}  // namespace sim
