// The application shell's handlers: creating and closing the window, and the bind button.
#pragma once

#include "device/phonePort.h"
#include "view/formView.h"

class Shell {
public:
    Shell(FormView& form, PhonePort& phone) : form_(form), phone_(phone) {}

    void FormCreate();
    void FormCloseQuery();
    void Button1Click();

private:
    FormView& form_;
    PhonePort& phone_;
};
