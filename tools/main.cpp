// serialbook: the workbook engine from the command line, UTF-8 in and out.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <memory>

#include "common/textConversion.h"

namespace {

// The arguments as the system has them (UTF-16), not in the ANSI code page main() gets.
std::vector<std::string> arguments() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
    std::vector<std::string> args;
    for (int i = 1; argv && i < count; ++i) {
        args.push_back(narrow(argv.get()[i]));
    }
    return args;
}

}  // namespace

int main() {
    // Bytes out as they are: UTF-8 with "\n" line ends, as on every other system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> args = arguments();
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    std::string out, err;
    const int code = runSerialbook(args, out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return code;
}
