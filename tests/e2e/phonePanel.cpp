/*
 * Finds the phone panel's window in the console's process and works it by window messages. The
 * constructor polls until the window exists and leaves a null handle on timeout, so callers check
 * window() before the rest. Each state() call reads the panel's text afresh, so it can be polled.
 */
#include "tests/e2e/phonePanel.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "sim/panelIds.h"
#include "tests/e2e/consoleDriver.h"

PhonePanel::PhonePanel(DWORD processId, int timeoutMs) {
    // The library's own thread makes the panel at the console's first library call.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Shown or hidden: the panel exists either way.
        window_ = findTopLevel(processId, sim::panel_id::PanelClass, false);
        if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (!window_ && std::chrono::steady_clock::now() < until);
}

void PhonePanel::setCaller(const std::wstring& number) {
    SendMessageTimeoutW(GetDlgItem(window_, sim::panel_id::Caller), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(number.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

void PhonePanel::click(int id) { PostMessageW(GetDlgItem(window_, id), BM_CLICK, 0, 0); }

std::wstring PhonePanel::state(const std::wstring& key) const {
    std::wistringstream lines(windowText(GetDlgItem(window_, sim::panel_id::State)));
    for (std::wstring line; std::getline(lines, line);) {
        // getline splits at \n only; a \r left behind would spoil every comparison of the value.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Matching the key with its "=" keeps a longer key that starts alike from passing:
        // "hold=1" gives "1".
        if (line.starts_with(key + L"=")) return line.substr(key.size() + 1);
    }
    return {};
}
