#include "sim/silentMp3.h"

#include <algorithm>

namespace sim {

namespace {
// Sync, MPEG-1, Layer III, no CRC | 32 kbit/s, 32 kHz, no padding | mono.
constexpr unsigned char frameHeader[] = {0xFF, 0xFB, 0x18, 0xC0};
constexpr size_t frameBytes = 144;  // 144 * 32000 bit/s / 32000 Hz
constexpr size_t id3v1Bytes = 128;
}  // namespace

std::string silentMp3(int64_t durationMs) {
    int64_t frames = std::max<int64_t>(1, durationMs / Mp3FrameMs);
    // The side information and main data stay zero: no bits for any granule, which decodes
    // as silence.
    std::string frame(frameBytes, '\0');
    std::copy(std::begin(frameHeader), std::end(frameHeader), frame.begin());
    std::string file;
    file.reserve(frames * frameBytes + id3v1Bytes);
    for (int64_t i = 0; i < frames; ++i) file += frame;
    // Decoders built on libmad only finish a frame when bytes follow it; the 128-byte tag that
    // players expect at the end gives them those.
    std::string tag(id3v1Bytes, '\0');
    tag.replace(0, 3, "TAG");
    tag.back() = '\xFF';  // no genre
    return file + tag;
}

}  // namespace sim
