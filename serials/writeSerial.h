// Writing one serial into a phone from a serial list: hold the serial, check it, mark it burned,
// write it into the phone, take the mark back if the phone refused, read back what the phone
// holds, and say what happened. The window turns the outcome into its messages; nothing here
// shows anything.
//
// The promise is at most once: the serial leaves the free list durably before it is sent, so no
// failure after that point (a list gone, a server stopped, a console killed) can let another
// station, or the next click, write it again. A failure between the mark and a refused write costs
// a serial (marked, in no phone, reported), never a duplicate. Whatever stops the mark stops the
// write: nothing is sent. Only where there is no list at all does a serial go out unchecked.
// Nothing read back frees a serial: a phone that holds part of it, or cannot say, costs the serial.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serials/serialList.h"
#include "serials/serialText.h"

namespace serials {

enum class WriteOutcome {
    NotASerial,        // the text cannot be a serial (isSerialText): nothing sent
    Burned,            // the list says it is burned: nothing sent
    ListUnusable,      // busy elsewhere, or the list cannot be read: nothing sent; `error`, `failure`
    MarkFailed,        // the mark did not take (or, `failure` Uncertain, may have): nothing sent; `error`
    PhoneRefused,      // the phone refused it: the mark was taken back, the list is as it was
    RefusedMarked,     // the phone refused it and the mark could not be taken back: the serial is
                       // burned in the list and in no phone; `error` names the serial and the cause
    RefusedUncertain,  // the phone refused it and what became of the mark is not known (a reply
                       // lost, or the rows changed by someone else): the serial may be free or in
                       // another phone; `error` says so, and never to free it by hand
    Written,           // marked burned (unless `listed` is false), then taken by the phone
    WrittenUnchecked,  // there is no list at all: in the phone, nothing checked or marked
};

// What the phone held after it took the serial.
enum class ReadBack {
    NotRead,     // nothing was taken
    Equal,       // the very bytes sent
    Differs,     // something else (`after`): part of the serial, another one
    Unreadable,  // the phone answered no read
};

// A phone may need a moment before it reads back what it took.
inline constexpr int kReadBackTries = 5;
inline constexpr unsigned kReadBackPauseMs = 200;

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::NotASerial;
    std::string error;                             // the list's failure text, where there is one
    ListFailure failure = ListFailure::Unusable;   // ListUnusable, MarkFailed: what kind
    bool listed = true;                            // Written: false when no row holds the serial
    std::optional<std::string> before;             // the phone's serial before the write, if read
    ReadBack readBack = ReadBack::NotRead;
    std::optional<std::string> after;              // the last serial read back, if any
};

WriteResult writeSerial(SerialList& list, PhoneWrite& phone, std::string_view serial);

}  // namespace serials
