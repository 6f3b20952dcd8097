// A plain window that stands in for the console: it records every phone report and device
// change it receives, copying the caller text while the message is being handled.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/phoneMessages.h"

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::optional<std::string> callerText;  // phone_message::Caller with a non-null lParam
    bool operator==(const Received&) const = default;
};

class RecordingWindow {
public:
    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND handle() const { return window_; }
    const std::vector<Received>& received() const { return received_; }
    std::vector<UINT> messages() const;
    void clear() { received_.clear(); }

    // Handles messages for this thread until `count` have been received or the time is up.
    bool waitForCount(size_t count, int timeoutMs);

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::vector<Received> received_;
};

using namespace phone_message;

// Handles messages of this thread (sent and posted) for a while.
void pumpFor(int ms);
// Handles messages of this thread until `done` holds; false on timeout.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
