// The simulated phone's panel inside a console process, driven from this process as a person
// at the desk would use it: type a caller number, ring, press keys, lift the handset, pull the
// cable; and its state lines, which show what the console told the phone.
#pragma once

#include <windows.h>

#include <string>

class PhonePanel {
public:
    // The panel of process `processId`, shown or hidden, once the library has made it.
    explicit PhonePanel(DWORD processId, int timeoutMs = 10000);

    HWND window() const { return window_; }
    void setCaller(const std::wstring& number);
    void click(int id);  // posted, as a person's click arrives
    // A value of the state lines ("hold" → "1", "dialled" → "\"123\""); empty when missing.
    std::wstring state(const std::wstring& key) const;

private:
    HWND window_ = nullptr;
};
