// The phone's behaviour and the driver's bookkeeping, without threads: the state, the window
// that reports go to, the reports waiting for the driver thread, forced results and the call
// log. Phone (phone.h) guards one instance with its mutex.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "device/phoneMessages.h"
#include "sim/callLog.h"
#include "sim/phoneState.h"
#include "sim/recordingFiles.h"

namespace sim {

inline constexpr WPARAM DevNodesChanged = 7;  // DBT_DEVNODES_CHANGED

inline constexpr int AutoAnswerRings = 2;  // automatic answering picks up after this many rings
inline constexpr int RingsBeforeGivingUp = 6;

enum class Needs { Host, Phone };  // Host: InitDll and the window binding work unplugged

struct Report {
    HWND target;
    UINT message;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::optional<std::string> callerText;  // phone_message::Caller: sent as a pointer in lParam
};

class PhoneCore {
public:
    PhoneState state;
    CallLog log;

    // Results forced by the tests, by operation name.
    std::optional<int32_t> forcedResult(std::string_view operation) const;
    // What a library operation answers without acting: its forced result, or -1 when it needs
    // the phone and the phone is unplugged. nullopt: it acts.
    std::optional<int32_t> refusal(std::string_view operation, Needs needs) const;
    void forceResult(std::string_view operation, int32_t result) { forced_[std::string(operation)] = result; }
    void clearForcedResults() {
        forced_.clear();
        delays_.clear();
    }
    // A slow phone: the operation takes this long before it acts (until clearForcedResults).
    void delay(std::string_view operation, int32_t ms) { delays_[std::string(operation)] = ms; }
    int32_t delayOf(std::string_view operation) const {
        auto it = delays_.find(operation);
        return it == delays_.end() ? 0 : it->second;
    }

    // The host side: which window hears the phone.
    int32_t bindWindow(HWND window);
    void unbindWindow() { bound_ = false; }

    // The phone and its user.
    void setHook(bool offHook);
    void setMute(int32_t flag);
    void ring(const char* caller);
    void ringTick();  // every ring interval while ringing
    void pressKey(int32_t codeUnit);
    bool plug();
    bool unplug();
    // A recording changes only the state here; its files are left for after the lock.
    int32_t startRecording(const char* fileName);
    int32_t stopRecording();  // -1 when nothing is being recorded
    RecordingFiles takeRecordingFiles();
    void abandonRecording(unsigned recording);  // its file could not be made
    void reset();

    // For the driver thread.
    std::optional<Report> takeReport();
    bool hasReports() const { return !reports_.empty(); }
    unsigned ringGeneration() const { return ringGeneration_; }  // changes when a ring starts or ends

private:
    void report(UINT message, LPARAM lParam = 0, std::optional<std::string> callerText = std::nullopt);
    void stopRinging();

    std::map<std::string, int32_t, std::less<>> forced_;
    std::map<std::string, int32_t, std::less<>> delays_;
    HWND window_ = nullptr;  // the last window bound, kept for BindWindow(0) and device changes
    bool bound_ = false;
    std::deque<Report> reports_;
    unsigned ringGeneration_ = 0;
    std::chrono::steady_clock::time_point recordingStart_;
    RecordingFiles recordingFiles_;
    unsigned recordingNumber_ = 0;
};

}  // namespace sim
