// The serialbook commands, apart from how a platform hands over arguments and output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs `args` (without the program name); returns the exit code: 0 done, 1 nothing found,
// 2 an error (its text on `err`, the workbook untouched) or a usage error.
int runSerialbook(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
