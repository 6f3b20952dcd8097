// Recording the call into a file named after the date and time of the start click.
#include "../app/form.h"
#include "../device/usbdll.h"

void TForm1::Button14Click() {
    if (Tag(Button14) == ToggleOff) {
        SetTag(Button14, ToggleOn);
        SetText(Button14, L"停止录音");
        const std::string fileName = recordingFileName(clock_());  // digits only: the same in every code page
        setTalkRecord(0, 1);
        Sleep(200);
        StartRecordFile(0, fileName.c_str());
    } else {
        SetTag(Button14, ToggleOff);
        SetText(Button14, L"开始录音");
        StopRecordFile(0);
        Sleep(200);
        setTalkRecord(0, 0);
    }
}
