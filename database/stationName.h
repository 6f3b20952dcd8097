// The name of the computer this program runs on, as the audit column 工位 records it.
#pragma once

#include <string>

namespace serials {

std::string stationName();  // UTF-8; "" when the system does not say

}  // namespace serials
