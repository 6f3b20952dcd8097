// Marking a serial burned, bytes in and bytes out: the flag of every row holding the serial
// becomes 1 and everything else in the file stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace serials {

struct MarkResult {
    std::size_t rows = 0;             // rows holding the serial
    std::optional<std::string> file;  // the new file; none when nothing had to change
};

// The marked file would not read back as it should: a fault of this program, never written.
class MarkVerifyFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws BadWorkbook, or MarkVerifyFailed.
MarkResult markInWorkbook(std::string_view fileBytes, std::string_view serial);

}  // namespace serials
