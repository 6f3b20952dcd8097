// The maker's operations, as the simulated phone answers them.
#include <algorithm>
#include <cstring>

#include "device/libraryText.h"
#include "device/usbdll.h"
#include "sim/libraryCall.h"
#include "sim/phoneState.h"
#include "sim/serialStore.h"

using sim::libraryCall;
using sim::libraryLook;
using sim::LogArg;
using sim::Needs;
using sim::PhoneCore;
using sim::PhoneState;

namespace {

// Shared body of the plain on/off operations. Both arguments are logged as given, but any nonzero
// `on` counts as on: 2 is logged as 2 and stored as true. `zero` has no effect beyond the log, and
// an unplugged phone answers -1 with the flag unchanged.
template <typename Set>
int32_t setSwitch(const char* operation, int32_t zero, int32_t on, Set set) {
    return libraryCall(operation, {LogArg::integer(zero), LogArg::integer(on)}, Needs::Phone, [&](PhoneCore& core) {
        set(core.state, on != 0);
        return 0;
    });
}

// A code is an index into FlashTimesMs, so a table of n entries allows 0 to n-1, and a longer
// table widens the range by itself.
bool validCode(int32_t code) { return code >= 0 && code < static_cast<int32_t>(std::size(sim::FlashTimesMs)); }

}  // namespace

namespace sim {
// The names are spliced into the array from the .inc file, which must therefore hold nothing but
// string initialisers. The comparison is exact, letter case included.
bool isLibraryOperation(std::string_view operation) {
    constexpr std::string_view names[] = {
#include "libraryOperations.inc"
    };
    return std::find(std::begin(names), std::end(names), operation) != std::end(names);
}
}  // namespace sim

extern "C" {

// Asks for the host only, so an unplugged phone does not make it fail, and it changes nothing.
int32_t __stdcall InitDll() {
    return libraryLook("InitDll", {}, Needs::Host, [](const PhoneState&) { return 0; });
}

// The handle goes on unchecked; a null one is logged as 0x0. The answer is whatever bindWindow
// decides.
int32_t __stdcall BindWindow(HWND window) {
    return libraryCall("BindWindow", {LogArg::window(window)}, Needs::Host,
                       [&](PhoneCore& core) { return core.bindWindow(window); });
}

int32_t __stdcall UnBindWindow() {
    return libraryCall("UnBindWindow", {}, Needs::Host, [](PhoneCore& core) {
        core.unbindWindow();
        return 0;
    });
}

#ifndef USBDLL_SIM_WITHOUT_OFFHOOK
// Exists only while USBDLL_SIM_WITHOUT_OFFHOOK is undefined. The lift goes through setHook, as the
// panel's handset button does, so both ways of lifting are handled alike.
int32_t __stdcall OffHookCtrl(int32_t zero) {
    return libraryCall("OffHookCtrl", {LogArg::integer(zero)}, Needs::Phone, [](PhoneCore& core) {
        core.setHook(true);
        return 0;
    });
}
#endif

// Sets the hook state outright where the panel's button toggles it, so a repeated call asks for
// the same state again.
int32_t __stdcall HangUpCtrl(int32_t zero) {
    return libraryCall("HangUpCtrl", {LogArg::integer(zero)}, Needs::Phone, [](PhoneCore& core) {
        core.setHook(false);
        return 0;
    });
}

// Digits add up over calls: "12" and then "34" append "1234" to what was dialled before. They are
// not checked, and an empty text succeeds without adding anything. The null test sits inside the
// action so that such a call is still logged, as NULL, and a result forced by a test still takes
// precedence over it.
int32_t __stdcall StartDial(int32_t zero, const char* digits) {
    return libraryCall("StartDial", {LogArg::integer(zero), LogArg::text(digits)}, Needs::Phone, [&](PhoneCore& core) {
        if (!digits) return -1;
        core.state.dialled += digits;
        return 0;
    });
}

int32_t __stdcall setLocalRecord(int32_t zero, int32_t on) {
    return setSwitch("setLocalRecord", zero, on, [](sim::PhoneState& s, bool v) { s.localChannel = v; });
}
int32_t __stdcall setTalkRecord(int32_t zero, int32_t on) {
    return setSwitch("setTalkRecord", zero, on, [](sim::PhoneState& s, bool v) { s.talkChannel = v; });
}
int32_t __stdcall setLeaveRecord(int32_t zero, int32_t on) {
    return setSwitch("setLeaveRecord", zero, on, [](sim::PhoneState& s, bool v) { s.leaveChannel = v; });
}
int32_t __stdcall Bell(int32_t zero, int32_t on) {
    return setSwitch("Bell", zero, on, [](sim::PhoneState& s, bool v) { s.ringer = v; });
}
int32_t __stdcall SetDialTone(int32_t zero, int32_t on) {
    return setSwitch("SetDialTone", zero, on, [](sim::PhoneState& s, bool v) { s.dialTone = v; });
}
int32_t __stdcall SetAutoAnswer(int32_t zero, int32_t on) {
    return setSwitch("SetAutoAnswer", zero, on, [](sim::PhoneState& s, bool v) { s.autoAnswer = v; });
}
int32_t __stdcall Hold(int32_t zero, int32_t on) {
    return setSwitch("Hold", zero, on, [](sim::PhoneState& s, bool v) { s.hold = v; });
}

// Does not use setSwitch, because muting has to go through setMute, the same entry the panel's
// Mute button uses.
int32_t __stdcall Mute(int32_t zero, int32_t on) {
    return libraryCall("Mute", {LogArg::integer(zero), LogArg::integer(on)}, Needs::Phone, [&](PhoneCore& core) {
        core.setMute(on);
        return 0;
    });
}

// A flash and a transfer act on the line for a moment and leave nothing behind but the log.
int32_t __stdcall Flash(int32_t zero, int32_t code) {
    // Judges the `code` argument alone; the flashCode stored by SetFlashTime plays no part.
    return libraryLook("Flash", {LogArg::integer(zero), LogArg::integer(code)}, Needs::Phone,
                       [&](const PhoneState&) { return validCode(code) ? 0 : -1; });
}

// Accepts the same range of codes as Flash and stores nothing.
int32_t __stdcall ZhuanBo(int32_t zero, int32_t code) {
    return libraryLook("ZhuanBo", {LogArg::integer(zero), LogArg::integer(code)}, Needs::Phone,
                       [&](const PhoneState&) { return validCode(code) ? 0 : -1; });
}

int32_t __stdcall SetFlashTime(int32_t zero, int32_t code) {
    return libraryCall("SetFlashTime", {LogArg::integer(zero), LogArg::integer(code)}, Needs::Phone,
                       [&](PhoneCore& core) {
                           // Checked before storing, so a refused code leaves the earlier
                           // flashCode in force and this call cannot put an index outside
                           // FlashTimesMs there.
                           if (!validCode(code)) return -1;
                           core.state.flashCode = code;
                           return 0;
                       });
}

int32_t __stdcall SetOutcode(int32_t zero, const char* code) {
    return libraryCall("SetOutcode", {LogArg::integer(zero), LogArg::text(code)}, Needs::Phone, [&](PhoneCore& core) {
        // Null clears the outcode, while an empty text is stored as an outcode that is present but
        // empty.
        core.state.outcode = code ? std::optional<std::string>(code) : std::nullopt;
        return 0;
    });
}

// Three answers need telling apart: 1 for off hook, 0 for on hook, and -1 when the phone is
// unplugged.
int32_t __stdcall QueryPhoneStatus(int32_t zero) {
    return libraryLook("QueryPhoneStatus", {LogArg::integer(zero)}, Needs::Phone,
                       [](const PhoneState& state) { return state.offHook ? 1 : 0; });
}

int32_t __stdcall StartRecordFile(int32_t zero, const char* fileName) {
    // Runs as a recording call because the file is made only after the lock is released. A null
    // name answers -1 without reaching startRecording.
    return sim::libraryRecordingCall("StartRecordFile", {LogArg::integer(zero), LogArg::text(fileName)}, Needs::Phone,
                                     [&](PhoneCore& core) { return fileName ? core.startRecording(fileName) : -1; });
}

int32_t __stdcall StopRecordFile(int32_t zero) {
    return sim::libraryRecordingCall("StopRecordFile", {LogArg::integer(zero)}, Needs::Phone,
                                     [](PhoneCore& core) { return core.stopRecording(); });
}

int32_t __stdcall GetSerialNo(int32_t zero, char* buffer255) {
    return libraryLook("GetSerialNo", {LogArg::integer(zero), LogArg::buffer()}, Needs::Phone, [&](const PhoneState& state) {
        if (state.serialReadFails) return -1;
        std::optional<std::string> serial = sim::loadSerial();
        if (!buffer255 || !serial) return -1;
        size_t length = std::min(serial->size(), LibraryTextCapacity - 1);
        std::memcpy(buffer255, serial->data(), length);
        buffer255[length] = '\0';
        return 0;
    });
}

// A serial number longer than the console's buffer could hold is refused, not cut short. The
// phone's memory is a file, written outside the lock; the panel shows it once it is written.
int32_t __stdcall SetSerialNo(int32_t zero, const char* serial) {
    return libraryLook("SetSerialNo", {LogArg::integer(zero), LogArg::text(serial)}, Needs::Phone,
                       [&](const PhoneState& state) {
                           if (!serial || std::strlen(serial) >= LibraryTextCapacity) return -1;
                           std::string_view kept = serial;
                           if (state.serialKeepBytes >= 0)
                               kept = kept.substr(0, static_cast<size_t>(state.serialKeepBytes));
                           if (!sim::saveSerial(kept)) return -1;
                           sim::Phone::instance().markChanged();
                           return 0;
                       });
}

}  // extern "C"
