// The event log's times: local time of day to the millisecond for its lines, and the date and
// time of a run's start for its file's name.
#pragma once

#include <chrono>
#include <string>

namespace trace {

using Clock = std::chrono::system_clock;

// "09:30:05.117"
std::string timeOfDay(Clock::time_point at);
// "20261215-093005"
std::string fileStamp(Clock::time_point at);

}  // namespace trace
