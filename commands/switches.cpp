// The eight switches: each click flips the button's state, shows the caption for the next
// click, then makes one library call with 0 and the row's value. Results are ignored.
#include "commands/switches.h"

#include <stdexcept>

#include "commands/phoneCommands.h"
#include "view/consoleTexts.h"

namespace commands {
namespace {

struct SwitchSpec {
    ControlId button;
    int32_t (PhonePort::*operation)(int32_t zero, int32_t flag);
    int32_t valueTurningOn;  // sent by a click in the off state
    const wchar_t* captionOn;
    int32_t valueTurningOff;  // sent by a click in the on state
    const wchar_t* captionOff;
};

// A caption names what the next click does: a switch turned on shows how to turn it off. The
// ringer counts as on at start, so Button5's on state means the ringer is switched off.
constexpr SwitchSpec switches[] = {
    {Button4, &PhonePort::setLocalRecord, 1, console_texts::pcChannelOff, 0, console_texts::pcChannelOn},
    {Button18, &PhonePort::setTalkRecord, 1, console_texts::recordingChannelOff, 0, console_texts::recordingChannelOn},
    {Button19, &PhonePort::setLeaveRecord, 1, console_texts::messageChannelOff, 0, console_texts::messageChannelOn},
    {Button5, &PhonePort::Bell, 0, console_texts::ringerOn, 1, console_texts::ringerOff},
    {Button10, &PhonePort::SetDialTone, 1, console_texts::dialToneOff, 0, console_texts::dialToneOn},
    {Button11, &PhonePort::SetAutoAnswer, 1, console_texts::autoAnswerOff, 0, console_texts::autoAnswerOn},
    {Button16, &PhonePort::Hold, 1, console_texts::holdOff, 0, console_texts::holdOn},
    {Button17, &PhonePort::Mute, 1, console_texts::muteOff, 0, console_texts::muteOn},
};

const SwitchSpec& switchOf(ControlId button) {
    for (const SwitchSpec& s : switches)
        if (s.button == button) return s;
    throw std::logic_error("not a switch");
}

}  // namespace

void ShowSwitchState(FormView& form, ControlId button, bool on) {
    const SwitchSpec& s = switchOf(button);
    form.SetTag(button, on ? FormView::ToggleOn : FormView::ToggleOff);
    form.SetText(button, on ? s.captionOn : s.captionOff);
}

void PhoneCommands::Switch(ControlId button) {
    const SwitchSpec& s = switchOf(button);
    const bool turningOn = form_.Tag(button) == FormView::ToggleOff;
    ShowSwitchState(form_, button, turningOn);
    (phone_.*s.operation)(0, turningOn ? s.valueTurningOn : s.valueTurningOff);
}

void PhoneCommands::Button4Click() { Switch(Button4); }
void PhoneCommands::Button18Click() { Switch(Button18); }
void PhoneCommands::Button19Click() { Switch(Button19); }
void PhoneCommands::Button5Click() { Switch(Button5); }
void PhoneCommands::Button10Click() { Switch(Button10); }
void PhoneCommands::Button11Click() { Switch(Button11); }
void PhoneCommands::Button16Click() { Switch(Button16); }
void PhoneCommands::Button17Click() { Switch(Button17); }

}  // namespace commands
