// What a workbook operation failed with, as the operator reads it.
#pragma once

#include <functional>
#include <string>

#include "workbook/serialBook.h"

namespace testfiles {

// The failure's text, after "missing: " when the workbook is not there; "(no error)" when
// the operation went through.
inline std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const serials::WorkbookMissing& e) {
        return std::string("missing: ") + e.what();
    } catch (const serials::WorkbookError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace testfiles
