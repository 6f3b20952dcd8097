// Requests to the script that runs a test under wine on the host (tests/window/run-database-tests.sh):
// a file named after the request left in a folder both see, answered by another file once done.
// So a Windows test can have the host stop the test server and start it again.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace testdb {

inline void askHost(const std::filesystem::path& folder, const char* request, const char* answer) {
    std::ofstream(folder / request).close();
    for (int i = 0; i < 300 && !std::filesystem::exists(folder / answer); ++i) Sleep(100);
    std::filesystem::remove(folder / answer);
}

inline void stopServer(const std::filesystem::path& folder) { askHost(folder, "stop-server", "server-stopped"); }
inline void resumeServer(const std::filesystem::path& folder) { askHost(folder, "resume-server", "server-resumed"); }

}  // namespace testdb
