// A recording as the phone would leave it when nobody speaks: MPEG-1 Layer III frames of
// silence, constant bit rate, 32 kHz mono at 32 kbit/s: 144-byte frames of 36 ms each,
// followed by an empty ID3v1 tag.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

inline constexpr int Mp3FrameMs = 36;

// The file for a recording of durationMs: the whole frames it filled, at least one.
std::string silentMp3(int64_t durationMs);

}  // namespace sim
