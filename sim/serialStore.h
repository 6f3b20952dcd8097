// The phone's serial number, kept like the phone's own memory: in the state file
// usbdll-sim.state of the state folder, so that it outlives the process. Called outside the
// phone's lock, each access in its turn (fileOrder.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

std::optional<std::string> loadSerial();  // nullopt: none was ever set
bool saveSerial(std::string_view serial);
bool forgetSerial();

}  // namespace sim
