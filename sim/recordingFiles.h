// The files of recordings, made and written outside the phone's lock: a change that starts or
// ends a recording leaves this work behind, and its caller does it after the lock, in its turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct RecordingFiles {
    struct Ended {
        std::string name;
        int64_t durationMs;
    };
    std::optional<Ended> ended;          // written first: a new recording may reuse its name
    std::optional<std::string> started;  // created (emptied) when the recording starts
    unsigned startedRecording = 0;       // which recording, to take back if its file fails

    bool empty() const { return !ended && !started; }
};

struct RecordingFilesDone {
    bool endedWritten = true;
    bool startedCreated = true;
};

// The name is used as received: a relative name lands in the process's current folder.
RecordingFilesDone makeRecordingFiles(const RecordingFiles& files);

}  // namespace sim
