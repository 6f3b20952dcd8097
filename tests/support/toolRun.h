// serialbook run as a process, as an operator's script runs it. The test program defines
// SERIALBOOK_PATH.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/testFiles.h"

namespace testfiles {

struct ToolRun {
    int code;
    std::string out, err;
};

// `args` are shell words; the error output passes through a file in `folder`, removed again.
inline ToolRun serialbook(const std::string& args, const TempFolder& folder) {
    const std::string errFile = folder.file("stderr.txt");
    FILE* pipe = popen((std::string(SERIALBOOK_PATH) + " " + args + " 2>" + errFile).c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    ToolRun r{WEXITSTATUS(status), out, readFile(errFile)};
    std::filesystem::remove(toPath(errFile));
    return r;
}

}  // namespace testfiles
