// This run's event log: %LOCALAPPDATA%\Brasklet\logs\YYYYMMDD-HHMMSS.log, after the folder's
// old logs are removed (logFiles.h).
#pragma once

#include <filesystem>
#include <memory>

#include "trace/eventLog.h"

namespace trace {

std::filesystem::path logFolder();
std::unique_ptr<EventLog> openRunLog();

}  // namespace trace
