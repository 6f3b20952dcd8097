// Recording the call into a file named after the date and time of the start click.
#include "commands/phoneCommands.h"
#include "commands/recordingName.h"
#include "view/consoleTexts.h"

namespace commands {

void PhoneCommands::Button14Click() {
    if (form_.Tag(Button14) == FormView::ToggleOff) {
        form_.SetTag(Button14, FormView::ToggleOn);
        form_.SetText(Button14, console_texts::stopRecording);
        const std::string fileName = recordingFileName(clock_());  // digits only: the same in every code page
        // The recording channel is switched on before a recording starts and off after it
        // ends; the library needs a moment between the two.
        phone_.setTalkRecord(0, 1);
        phone_.Wait(200);
        phone_.StartRecordFile(0, fileName.c_str());
    } else {
        form_.SetTag(Button14, FormView::ToggleOff);
        form_.SetText(Button14, console_texts::startRecording);
        phone_.StopRecordFile(0);
        phone_.Wait(200);
        phone_.setTalkRecord(0, 0);
    }
}

}  // namespace commands
