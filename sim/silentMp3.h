// A recording as the phone would leave it when nobody speaks: MPEG-1 Layer III frames of
// silence, constant bit rate, 32 kHz mono at 32 kbit/s: 144-byte frames of 36 ms each.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

inline constexpr int Mp3FrameMs = 36;

// The file for a recording of durationMs (at least one frame), whole frames rounded to nearest.
std::string silentMp3(int64_t durationMs);

}  // namespace sim
