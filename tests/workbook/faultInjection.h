// Failures made on purpose in the file layer, for the tests: installed as the layer's fault hook,
// which the product leaves doing nothing.
#pragma once

#include <optional>

#include "workbook/file/fileLayer.h"

namespace faults {

// The next replacement fails at `step` as if the system had refused it.
void failNextReplaceAt(std::optional<serials::fileLayer::Step> step);
// The next replacement reads back cut short, as a failing disk could leave it.
void damageNextReplacement();
// The next `times` attempts to replace the workbook meet a sharing violation, as while a virus
// scanner holds the file (Windows).
void sharingViolationsAtReplace(int times);

}  // namespace faults
