// The recording file's name: the local date and time of the start click as 14 digits
// (yyyymmddhhnnss) and ".mp3". Portable.
#pragma once

#include <string>

#include "common/localTime.h"

std::string recordingFileName(const LocalTime& at);
