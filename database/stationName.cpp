/*
 * Asks the operating system for the computer's name, turning a failed call into an empty string.
 */
#include "database/stationName.h"

#ifdef _WIN32
#include <windows.h>

#include "common/utf16.h"
#else
#include <unistd.h>
#endif

namespace serials {

std::string stationName() {
#ifdef _WIN32
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return {};
    return toUtf8(std::u16string(reinterpret_cast<const char16_t*>(name), size));
#else
    char name[256] = {};
    // The last byte stays zero, because gethostname may leave a truncated name unterminated.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
#endif
}

}  // namespace serials
