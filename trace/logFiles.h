// The event log's files: one a run, YYYYMMDD-HHMMSS.log in the log folder, and the rotation
// that keeps the folder from growing without bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "trace/timeStamp.h"

namespace trace {

struct Retention {
    std::chrono::hours maxAge{14 * 24};
    std::uintmax_t maxTotalBytes = 100ull * 1024 * 1024;
};

// Whether `name` is a run's log: YYYYMMDD-HHMMSS.log, or YYYYMMDD-HHMMSS-N.log for a second
// run started in the same second. Nothing else in the folder is touched.
bool isRunLogName(const std::string& name);

// Removes the run logs older than the age (by the time they were last written), then the
// oldest of the rest until they total at most the size. Files that cannot be removed (another
// console writing them) are passed over. Run at start, before the run's own log exists.
void removeOldLogs(const std::filesystem::path& folder, const Retention& retention = {});

// The new run's log in `folder` (made if missing): named after `start`, with -2, -3, … when a
// run that started in the same second has that name.
std::filesystem::path newRunLogPath(const std::filesystem::path& folder, Clock::time_point start);

}  // namespace trace
