// Marking a serial in a workbook on disk: read, mark, and when that changes anything, read it
// again as its only user (refused while another program has it open or it is read-only) and
// replace it in one step.
#include "errorTexts.h"
#include "fileLayer.h"
#include "markUpdate.h"
#include "serialBook.h"

namespace serials {

std::size_t markSerialBurned(const std::string& path, std::string_view serial) {
    try {
        const std::string shared = fileLayer::readShared(path);
        MarkResult result = markInWorkbook(shared, serial);
        if (!result.file) return result.rows;
        const std::string bytes = fileLayer::readForUpdate(path);
        if (bytes != shared) result = markInWorkbook(bytes, serial);  // changed in between
        if (result.file) fileLayer::replaceContent(path, *result.file);
        return result.rows;
    } catch (const WorkbookMissing& e) {
        throw WorkbookMissing(texts::markFailed(serial, e.what()));
    } catch (const WorkbookError& e) {
        throw WorkbookError(texts::markFailed(serial, e.what()));
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::markFailed(serial, texts::aboutWorkbook(path, e.what())));
    } catch (const MarkVerifyFailed&) {
        throw WorkbookError(texts::markFailed(serial, texts::aboutWorkbook(path, texts::verifyFailed)));
    }
}

}  // namespace serials
