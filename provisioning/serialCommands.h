// The serial-number part of the window: picking the workbook (OpenD), reading the phone's
// serial, writing serials from the serial list (qrySel) into phones with each click in the
// station's journal, and the serials left and written in the status bar. Windows only.
#pragma once

#include <string>

#include "device/phonePort.h"
#include "provisioning/chosenList.h"
#include "trace/milestones.h"
#include "provisioning/stationJournal.h"
#include "serials/writeSerial.h"
#include "view/formView.h"

namespace serials {

class SerialCommands {
public:
    SerialCommands(FormView& form, PhonePort& phone, trace::EventLog& log);

    void Button21Click();
    void Button8Click();
    void Button7Click();
    void LoadNextSerial();
    // The system menu's 打开记录文件夹.
    void OpenJournalFolder();

private:
    // What the operator is told of a write; empty where the outcome throws instead.
    std::wstring Message(const WriteResult& result, const std::wstring& serial) const;
    void ShowReadBack(const WriteResult& result);
    void ShowSerialsLeft();

    FormView& form_;
    PhonePort& phone_;
    StationJournal journal_;
    std::size_t written_ = 0;  // this session's serials written and read back equal
    // The window's two non-visual parts: the workbook query and the file dialog's file name.
    ChosenList qrySel;  // a workbook, or a database table when a .dsn is chosen
    std::wstring OpenD_FileName;
    // The event log's milestones: qrySel as the handlers use it.
    trace::EventLog& log_;
    trace::TracedList tracedList_{qrySel, log_};
};

}  // namespace serials
