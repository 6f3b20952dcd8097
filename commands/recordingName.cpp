/*
 * Zero-pads each field, so 5 March 2024, 07:08:09 gives 20240305070809.mp3.
 */
#include "commands/recordingName.h"

#include <cstdio>

std::string recordingFileName(const LocalTime& t) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.mp3", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return name;
}
