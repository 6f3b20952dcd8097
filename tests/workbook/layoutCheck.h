// Checks, record by record, that the stream positions an .xls stores still point where they
// must: BOUNDSHEET to each sheet's BOF, INDEX to DEFCOLWIDTH and the DBCELLs, each DBCELL to its
// block's first ROW and each row's first cell; and that DIMENSIONS and ROW cover every cell.
#pragma once

#include <string>

// "" when all is well, else what is wrong.
std::string layoutProblems(const std::string& fileBytes);
