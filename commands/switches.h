// The eight switch buttons' states and captions, for the commands that flip them and for the
// phone's reports that set one (the mute report).
#pragma once

#include "view/formView.h"

namespace commands {

// Sets the switch's tag and the caption for its next click.
void ShowSwitchState(FormView& form, ControlId button, bool on);

}  // namespace commands
