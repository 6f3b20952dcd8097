// The serial-number part of the window: picking the workbook (OpenD), reading the phone's
// serial, and writing serials from the serial list (qrySel) into phones. Windows only.
#pragma once

#include <string>

#include "device/phonePort.h"
#include "provisioning/chosenList.h"
#include "trace/milestones.h"
#include "view/formView.h"

namespace serials {

class SerialCommands {
public:
    SerialCommands(FormView& form, PhonePort& phone, trace::EventLog& log)
        : form_(form), phone_(phone), log_(log) {}

    void Button21Click();
    void Button8Click();
    void Button7Click();
    void LoadNextSerial();

private:
    FormView& form_;
    PhonePort& phone_;
    // The window's two non-visual parts: the workbook query and the file dialog's file name.
    ChosenList qrySel;  // a workbook, or a database table when a .dsn is chosen
    std::wstring OpenD_FileName;
    // The event log's milestones: qrySel as the handlers use it.
    trace::EventLog& log_;
    trace::TracedList tracedList_{qrySel, log_};
};

}  // namespace serials
