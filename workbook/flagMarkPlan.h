// What a mark's plan tells, whichever format it was worked out on (.xls: xls/markPlan.h; .xlsx:
// xlsx/xlsxMarkPlan.h): the prepared mark holds one and asks it alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "serials/serialList.h"
#include "workbook/file/pieces.h"

namespace serials {

class FlagMarkPlan {
public:
    virtual ~FlagMarkPlan() = default;
    virtual std::size_t rows() const = 0;                             // rows holding the serial
    virtual SerialStatus status() const = 0;                          // the serial judged over them
    virtual const std::optional<std::string>& firstFlag() const = 0;  // the first one's flag text
    // The new file, as pieces that refer to the old one; none when nothing has to change.
    virtual const std::optional<Pieces>& file() const = 0;
    // Whether `newFile` (the new file as written) reads back as it should; throws when not.
    virtual void verify(std::string_view newFile) const = 0;
};

}  // namespace serials
