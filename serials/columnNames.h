// The names of the list's columns, in a workbook's header row and in a database table alike.
#pragma once

namespace serials {

inline constexpr const char* kSerialColumn = "序列号";  // the serial
inline constexpr const char* kFlagColumn = "标志";      // its flag
// A database table's optional audit columns, filled by a mark.
inline constexpr const char* kTimeColumn = "烧录时间";  // when
inline constexpr const char* kStationColumn = "工位";   // by which station (computer)

}  // namespace serials
