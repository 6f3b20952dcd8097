// Reads the caller's number behind a WM_PHONE_CALLER lParam. Any program on the desktop can
// send the window that message, so the pointer is trusted no further than this process's
// readable memory and the buffer size the library's texts travel in (LibraryTextCapacity).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The bytes up to the first zero (at most LibraryTextCapacity); nullopt when the memory is not readable.
std::optional<std::string> readCallerText(LPARAM lParam);
