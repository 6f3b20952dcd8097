/*
 * Writes the silent audio of an ended recording and creates the empty file of a started one,
 * noting each outcome separately.
 */
#include "sim/recordingFiles.h"

#include <windows.h>

#include "common/handles.h"
#include "sim/silentMp3.h"

namespace sim {

static unique_file createFile(const std::string& name) {
    return unique_file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

RecordingFilesDone makeRecordingFiles(const RecordingFiles& files) {
    RecordingFilesDone done;
    if (files.ended) {
        // 100 ms holds two whole 36 ms frames, giving 2 * 144 + 128 = 416 bytes.
        std::string audio = silentMp3(files.ended->durationMs);
        unique_file file = createFile(files.ended->name);
        DWORD written = 0;
        done.endedWritten = file &&
                            WriteFile(file.get(), audio.data(), static_cast<DWORD>(audio.size()), &written, nullptr) &&
                            written == audio.size();
    }
    // The handle closes at once, leaving an empty file behind.
    if (files.started) done.startedCreated = static_cast<bool>(createFile(*files.started));
    return done;
}

}  // namespace sim
