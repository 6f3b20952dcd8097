// Phone commands: the switches, the hook and dialling, flash and the line settings, and call
// recording. Each handler reads its controls through the window's view, calls the phone and
// shows the result. May use view/, device/ and common/; nothing of app/.
#pragma once

#include <functional>

#include "common/localTime.h"
#include "device/phonePort.h"
#include "view/formView.h"

namespace commands {

class PhoneCommands {
public:
    using Clock = std::function<LocalTime()>;

    PhoneCommands(FormView& form, PhonePort& phone, Clock clock)
        : form_(form), phone_(phone), clock_(std::move(clock)) {}

    // Switch commands (switches.cpp)
    void Button4Click();
    void Button18Click();
    void Button19Click();
    void Button5Click();
    void Button10Click();
    void Button11Click();
    void Button16Click();
    void Button17Click();

    // Hook control and dialling (hookDial.cpp)
    void CallLibraryFunction(const char* name);
    void Button2Click();
    void Button20Click();
    void Button3Click();
    void ClampSpinEdit();  // when the wait field loses the focus

    // Flash, transfer and line settings (flashLine.cpp)
    void Button9Click();
    void Button15Click();
    void Button12Click();
    void Button13Click();
    void Button6Click();

    // Call recording (recording.cpp)
    void Button14Click();

private:
    void Switch(ControlId button);

    FormView& form_;
    PhonePort& phone_;
    Clock clock_;
};

}  // namespace commands
