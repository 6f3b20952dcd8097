// A zip archive with one entry's data replaced: every other entry's bytes, headers and data
// descriptors are referred to as they are (the same compressed bytes, CRC and header fields);
// the central directory and end records are copied with the offsets that moved set anew.
#pragma once

#include "workbook/file/pieces.h"
#include "workbook/xlsx/parallelDeflate.h"
#include "workbook/xlsx/zipArchive.h"

namespace xlsx {

// The new archive, referring to `zip`'s bytes. The replaced entry is deflated, with no data
// descriptor; its header keeps its name, time and extra fields (a ZIP64 field holds the new
// sizes). Throws BadXlsx when an offset or size would outgrow its field.
serials::Pieces withEntryReplaced(const ZipArchive& zip, const ZipEntry& entry, DeflatedPart part);

}  // namespace xlsx
