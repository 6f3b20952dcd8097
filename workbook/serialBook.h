// The serial-number workbook: an Excel file (.xls, read by xls/, or an .xlsx/.xlsm, read by xlsx/)
// whose worksheet "sheet1" lists serial numbers ("序列号") and their burned flags ("标志"), one per
// row under a header row.
//
// Portable: no Windows header here. Texts are UTF-8; paths are UTF-8 (the Windows file layer
// converts them to UTF-16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "serials/serialList.h"
#include "serials/serialRows.h"
#include "serials/serialText.h"
#include "workbook/file/workbookLock.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace fileLayer {
class FileContent;
}  // namespace fileLayer

class SheetAnswers;  // the list's rules over one format's rows (serialSheet.cpp)

// sheet1's rows, in the sheet's own order, read from a workbook on disk. The workbook is read
// once and kept as it is; the read walks every row (whatever is wrong in them is met there) and
// keeps what judges a serial, so statusOf() walks no more; a row's texts are made when they are
// asked for.
class SerialSheet {
public:
    static SerialSheet read(const std::string& path);  // throws WorkbookError
    static SerialSheet parse(std::string_view fileBytes, const std::string& nameForErrors);

    // The serial of the first row whose flag is free and whose serial has no burned row; nullopt
    // when none (not an error). Rows whose serial cell holds no serial text are no rows.
    std::optional<std::string> firstFree() const;
    // The flag text of the first row holding `serial`; nullopt when no row holds it.
    std::optional<std::string> flagOf(std::string_view serial) const;
    // `serial` judged over all its rows: burned when any of them is.
    SerialStatus statusOf(std::string_view serial) const;
    // The number of rows holding `serial`.
    std::size_t count(std::string_view serial) const;
    SheetStats stats() const;
    // The distinct serials firstFree() can still give: no burned row, a row with a free flag.
    std::size_t freeCount() const;
    // Every row with its texts, made now: for listing the whole sheet.
    std::vector<SerialRow> rows() const;

private:
    static SerialSheet fromContent(fileLayer::FileContent content, const std::string& nameForErrors);
    explicit SerialSheet(std::shared_ptr<const SheetAnswers> answers);
    std::shared_ptr<const SheetAnswers> answers_;
};

// A mark worked out in full before anything is written: the workbook read, every row of the
// serial found, the new bytes built and verified, and the file found writable now. commit()
// then replaces the workbook in one step, and undo() puts the old one back. Hold a WorkbookLock
// from prepare to the last of them.
//
// Its states, in order:
//   worked out   prepareMark() read the workbook and planned the new bytes (none: nothing to mark);
//   written      the new workbook waits beside the old one, in a temporary file of the same folder;
//   verified     that file, read back alone, holds the serial's rows burned and all else unchanged;
//                prepareMark() returns here, or throws and leaves the workbook and its folder as
//                they were;
//   committed    commit() put the new workbook in the old one's place in one step (worked out
//                again first, should another program have saved the workbook meanwhile), or
//   rolled back  commit() failed and the old workbook is still there (a mark dropped uncommitted
//                is rolled back too: the waiting file is removed);
//   undone       undo() put the committed mark's old workbook back, byte for byte.
class PreparedMark {
public:
    PreparedMark(PreparedMark&&) noexcept;
    PreparedMark& operator=(PreparedMark&&) noexcept;
    ~PreparedMark();

    // Rows holding the serial, every one burned once committed; 0: nothing to do.
    std::size_t rows() const;
    // The serial judged over all its rows, from the same read.
    SerialStatus status() const;
    // Replaces the workbook with the marked one; nothing when no flag had to change. Should the
    // workbook have changed on disk since it was prepared (another program saved it), the mark
    // is worked out again on what is there now (and refused if the serial turned out burned).
    // Throws WorkbookError (the mark-failure text naming the serial, the workbook and the
    // cause); the workbook on disk is then the old one.
    void commit();
    // Puts back, byte for byte, the workbook the committed mark replaced; nothing when commit()
    // changed nothing. Refused when the workbook is no longer the one the mark wrote (another
    // program saved it since). Throws WorkbookError (the undo-failure text naming the serial,
    // the workbook and the cause); the workbook on disk is then the marked one.
    void undo();

private:
    struct State;
    explicit PreparedMark(std::unique_ptr<State> state);
    static std::unique_ptr<State> workOut(const std::string& path, std::string_view serial);
    friend PreparedMark prepareMark(const std::string& path, std::string_view serial);
    std::unique_ptr<State> state_;
};

// Works out the mark of every row holding `serial`. Throws WorkbookError (WorkbookMissing when
// there is no file) naming the workbook and the cause, for every failure known before writing:
// a workbook that is unreadable, read-only or held open by another program, a flag cell that
// cannot be rewritten alone, a marked workbook that would not read back as it should.
PreparedMark prepareMark(const std::string& path, std::string_view serial);

// Sets the flag of every row holding `serial` to 1 and replaces the workbook in one step:
// prepareMark(path, serial).commit(). Returns the number of rows marked; 0 leaves the file
// untouched. Throws WorkbookError (naming the serial, the file and the cause); the workbook on
// disk is then the old one, whole. Takes no lock itself: a caller that checks before it marks
// holds a WorkbookLock across both.
std::size_t markSerialBurned(const std::string& path, std::string_view serial);

}  // namespace serials
