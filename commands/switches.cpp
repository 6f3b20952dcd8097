// The eight switches: each click flips the button's state, shows the caption for the next
// click, then makes one library call with 0 and the row's value. Results are ignored.
#include "../app/form.h"
#include "../device/usbdll.h"

namespace {

struct SwitchSpec {
    ControlId button;
    int32_t(__stdcall* operation)(int32_t zero, int32_t flag);
    int32_t valueTurningOn;  // sent by a click in the off state
    const wchar_t* captionOn;
    int32_t valueTurningOff;  // sent by a click in the on state
    const wchar_t* captionOff;
};

// The ringer counts as on at start, so Button5's on state means the ringer is switched off.
constexpr SwitchSpec switches[] = {
    {Button4, setLocalRecord, 1, L"PC关", 0, L"PC开"},
    {Button18, setTalkRecord, 1, L"录音I/O关", 0, L"录音I/O开"},
    {Button19, setLeaveRecord, 1, L"留言I/O关", 0, L"留言I/O开"},
    {Button5, Bell, 0, L"振铃开", 1, L"振铃关"},
    {Button10, SetDialTone, 1, L"拨号音关", 0, L"拨号音开"},
    {Button11, SetAutoAnswer, 1, L"自动接听关", 0, L"自动接听开"},
    {Button16, Hold, 1, L"关闭保留", 0, L"开启保留"},
    {Button17, Mute, 1, L"关闭闭音", 0, L"开启闭音"},
};

const SwitchSpec& switchOf(ControlId button) {
    for (const SwitchSpec& s : switches)
        if (s.button == button) return s;
    throw std::logic_error("not a switch");
}

}  // namespace

void TForm1::Switch(ControlId button) {
    const SwitchSpec& s = switchOf(button);
    const bool turningOn = Tag(button) == ToggleOff;
    ShowSwitchState(button, turningOn);
    s.operation(0, turningOn ? s.valueTurningOn : s.valueTurningOff);
}

void TForm1::ShowSwitchState(ControlId button, bool on) {
    const SwitchSpec& s = switchOf(button);
    SetTag(button, on ? ToggleOn : ToggleOff);
    SetText(button, on ? s.captionOn : s.captionOff);
}

void TForm1::Button4Click() { Switch(Button4); }
void TForm1::Button18Click() { Switch(Button18); }
void TForm1::Button19Click() { Switch(Button19); }
void TForm1::Button5Click() { Switch(Button5); }
void TForm1::Button10Click() { Switch(Button10); }
void TForm1::Button11Click() { Switch(Button11); }
void TForm1::Button16Click() { Switch(Button16); }
void TForm1::Button17Click() { Switch(Button17); }
