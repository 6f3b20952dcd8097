#include "silentMp3.h"

#include <algorithm>

namespace sim {

namespace {
// Sync, MPEG-1, Layer III, no CRC | 32 kbit/s, 32 kHz, no padding | mono.
constexpr unsigned char frameHeader[] = {0xFF, 0xFB, 0x18, 0xC0};
constexpr size_t frameBytes = 144;  // 144 * 32000 bit/s / 32000 Hz
}  // namespace

std::string silentMp3(int64_t durationMs) {
  int64_t frames = std::max<int64_t>(1, (durationMs + Mp3FrameMs / 2) / Mp3FrameMs);
  // The side information and main data stay zero: no bits for any granule, which decodes
  // as silence.
  std::string frame(frameBytes, '\0');
  std::copy(std::begin(frameHeader), std::end(frameHeader), frame.begin());
  std::string file;
  file.reserve(frames * frameBytes);
  for (int64_t i = 0; i < frames; ++i) file += frame;
  return file;
}

}  // namespace sim
