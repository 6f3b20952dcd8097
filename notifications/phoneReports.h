// What the phone's reports and the system's device-change report do to the window. May use
// view/, device/, common/ and the switch states of commands/; nothing of app/.
#pragma once

#include <windows.h>

#include "device/phonePort.h"
#include "view/formView.h"

namespace notifications {

class PhoneReports {
public:
    PhoneReports(FormView& form, PhonePort& phone) : form_(form), phone_(phone) {}

    // The library's message numbers and WM_DEVICECHANGE: handled here, each answered with 0.
    static bool IsPhoneMessage(UINT msg);
    void HandlePhoneMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void PhoneCaller(LPARAM lParam);
    void PhoneDigit(LPARAM lParam);
    void PhoneMute(LPARAM lParam);

    FormView& form_;
    PhonePort& phone_;
};

}  // namespace notifications
