// Marking a serial in a workbook on disk: read as its only user, mark, replace in one step.
#include "errorTexts.h"
#include "fileLayer.h"
#include "markUpdate.h"
#include "serialBook.h"

namespace serials {

std::size_t markSerialBurned(const std::string& path, std::string_view serial) {
    try {
        const std::string bytes = fileLayer::readForUpdate(path);
        const MarkResult result = markInWorkbook(bytes, serial);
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
