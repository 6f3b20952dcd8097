// The serialbook commands, apart from how a platform hands over arguments and output.
#pragma once

#include <string>
#include <vector>

// Runs `args` (without the program name); returns the exit code: 0 done, 1 nothing found,
// 2 an error (its text in `err`, the workbook untouched) or a usage error. What it prints goes
// to `out`. No stream is used: the program starts without setting up the C++ locale.
int runSerialbook(const std::vector<std::string>& args, std::string& out, std::string& err);
