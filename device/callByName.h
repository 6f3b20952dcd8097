// Calling one of the library's operations that the console does not bind at load time.
#pragma once

#include <string_view>

enum class CallByNameResult { Called, LibraryNotFound, FunctionNotFound };

// Loads "usbdll.dll" through the system's library search, calls `name` with 0 (stdcall, one
// 32-bit argument, result ignored) and releases the library on every path, an error passing
// through included.
CallByNameResult callLibraryFunctionByName(const char* name);
