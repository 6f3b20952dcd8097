// Recordings: StartRecordFile and StopRecordFile leave an MP3 file of silence as long as the
// recording (whole 144-byte frames of 36 ms, then a 128-byte ID3v1 tag), under the name given
// (relative to the current folder). Each recording is also listed in recordings.txt (name TAB
// the shortest TAB the longest it can have lasted, in seconds) for check-recordings.sh, which
// measures the files with soxi.
#include <algorithm>
#include <chrono>
#include <fstream>

#include "tests/sim/simFixture.h"

using Recording = SimTest;

TEST_F(Recording, LeavesSilentMp3FramesOfTheRecordedLength) {
    std::ofstream manifest("recordings.txt", std::ios::binary | std::ios::trunc);
    for (int ms : {0, 250, 1000, 2600}) {
        std::string name = "rec-" + std::to_string(ms) + ".mp3";
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(0, StartRecordFile(0, name.c_str()));
        EXPECT_EQ(std::string("recording=1"), simState().substr(simState().find("recording="), 11));
        Sleep(ms);
        ASSERT_EQ(0, StopRecordFile(0));
        const auto around =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        // The recording lasted at least the sleep (less a clock tick) and at most the time around the calls,
        // however slowly the machine ran them.
        manifest << name << '\t' << ms / 1000.0 << '\t' << around / 1000.0 << '\n';

        std::string file = readFile(std::wstring(name.begin(), name.end()));
        ASSERT_GE(file.size(), 144u + 128u);
        ASSERT_EQ(0u, (file.size() - 128) % 144);
        const long long frames = static_cast<long long>((file.size() - 128) / 144);
        EXPECT_GE(frames, std::max(1LL, (ms - 16LL) / 36)) << name;
        EXPECT_LE(frames, std::max(1LL, static_cast<long long>(around) / 36)) << name;
        EXPECT_EQ(std::string("\xFF\xFB\x18\xC0", 4), file.substr(0, 4));
        EXPECT_EQ("TAG", file.substr(file.size() - 128, 3));
    }
}

TEST_F(Recording, StopWithoutStartAndBadNamesFail) {
    EXPECT_EQ(-1, StopRecordFile(0));
    EXPECT_EQ(-1, StartRecordFile(0, "no\\such\\folder\\x.mp3"));
    EXPECT_EQ(-1, StartRecordFile(0, nullptr));
    EXPECT_NE(std::string::npos, simState().find("recording=0\n"));
}

TEST_F(Recording, UnplugEndsTheRecording) {
    ASSERT_EQ(0, StartRecordFile(0, "unplugged.mp3"));
    SimUnplug();
    EXPECT_NE(std::string::npos, simState().find("recording=0\n"));
    EXPECT_EQ(144u + 128u, readFile(L"unplugged.mp3").size());
}
