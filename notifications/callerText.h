// Reads the caller's number behind a WM_PHONE_CALLER lParam. Any program on the desktop can
// send the window that message, so the pointer is trusted no further than this process's
// readable memory and the 255 bytes the library's texts travel in.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The bytes up to the first zero (at most 255); nullopt when the memory is not readable.
std::optional<std::string> readCallerText(LPARAM lParam);
