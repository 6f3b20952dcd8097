// A serial list: where serial numbers come from and where a written one is marked burned. Two
// kinds sit behind this: the workbook (a file, the embedded default) and a table in a database.
// The write protocol (writeSerial.h) knows only this interface and the phone's write.
//
// Both kinds judge a serial by all its rows: it is burned when any of its rows is; the first free
// serial is the first row whose serial has no burned row. Serials travel as values, never as
// statement text.
//
// Portable: no Windows header here. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace serials {

// What kind of failure a list reports, so that a station's journal can sort them; the text says
// the rest.
enum class ListFailure {
    Unusable,   // the list cannot be read or marked as it is (missing, damaged, refused, …)
    Busy,       // held by something else for now (maintenance on a table, the file open in a
                // spreadsheet): nothing changed, try again later
    InUse,      // another console is writing from it (the workbook's lock, the serial's rows)
    Uncertain,  // a mark whose outcome is not known (its commit's reply lost)
};

// Every failure of a serial list: a clear text in Chinese that names the list and the cause.
class SerialListError : public std::runtime_error {
public:
    explicit SerialListError(const std::string& text, ListFailure kind = ListFailure::Unusable)
        : std::runtime_error(text), kind_(kind) {}
    ListFailure kind() const { return kind_; }

private:
    ListFailure kind_;
};

// An undo that could not tell whether it took effect, or found the mark changed by someone else
// since: the serial may be free again, or in another station's phone by now. Nobody may free it
// by hand on this station's word.
class UncertainUndo : public SerialListError {
public:
    using SerialListError::SerialListError;
};

// A serial judged over all its rows.
enum class SerialStatus {
    Absent,  // no row holds it
    Free,    // rows hold it, none burned (rows with an empty flag count as not burned)
    Burned,  // at least one of its rows is burned
};

// The status of a serial that `rows` rows hold, `anyBurned` whether one of them is burned.
inline SerialStatus serialStatus(std::size_t rows, bool anyBurned) {
    return rows == 0 ? SerialStatus::Absent : anyBurned ? SerialStatus::Burned : SerialStatus::Free;
}

// One serial held for writing, from the claim to its end. While it is held no other station can
// claim it. Ending a claim changes nothing that mark() did not change.
class SerialClaim {
public:
    virtual ~SerialClaim() = default;
    virtual SerialStatus status() const = 0;
    // Marks every row of the serial burned, for good: once it returns, no station is offered the
    // serial again, whatever happens to this process or the connection. Throws SerialListError
    // naming the serial, the list and the cause; the list is then as it was.
    virtual void mark() = 0;
    // Takes back what mark() did, while the claim is still held: each row it marked goes back to
    // exactly what it held before, where it still holds this mark. Nothing when mark() changed
    // nothing. Throws SerialListError naming the serial, the list and the cause; the serial then
    // stays burned. Throws UncertainUndo where it cannot tell what became of the mark.
    virtual void undo() = 0;
};

class SerialList {
public:
    virtual ~SerialList() = default;
    // The first free serial; nullopt when there is none (not an error). Throws SerialListError.
    virtual std::optional<std::string> nextFree() = 0;
    // Holds `serial`, judges it and prepares its mark, so that whatever can be known to stop the
    // mark stops the write instead. nullptr: there is no list at all (nothing was ever chosen and
    // there is nothing at the initial place), so the serial can only be written unchecked. Throws
    // SerialListError when another station holds the serial (never waited for) or the list is
    // unusable.
    virtual std::unique_ptr<SerialClaim> claim(std::string_view serial) = 0;
    // How many distinct serials the list can still offer: those with no burned row and at least
    // one row whose flag is free, the serials nextFree() goes through. nullopt: there is no list
    // at all. Throws SerialListError.
    virtual std::optional<std::size_t> freeCount() = 0;
};

// A serial read from the phone.
struct PhoneSerial {
    std::string text;     // as the window shows it (UTF-8)
    bool asSent = false;  // the very bytes the last write sent (false before any write)
};

// The phone's side of a write.
class PhoneWrite {
public:
    virtual ~PhoneWrite() = default;
    // Sends the serial to the phone; true when the phone took it.
    virtual bool write(std::string_view serial) = 0;
    // The serial the phone holds; nullopt when the phone does not answer with one.
    virtual std::optional<PhoneSerial> read() = 0;
    // Gives the phone a moment between reads.
    virtual void pause(unsigned milliseconds) = 0;
};

}  // namespace serials
