// UTF-8 paths to the UTF-16 that the Windows file functions take.
#pragma once

#include <string>

namespace serials {

std::wstring widePath(const std::string& utf8);

}  // namespace serials
