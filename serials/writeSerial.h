// Writing one serial into a phone from a serial list: hold the serial, check it, prepare its
// mark, write it into the phone, mark it, and say what happened. The window turns the outcome into
// its messages; nothing here shows anything.
//
// The promise: a serial the list judges burned is never sent; a serial is sent at most once per
// call; the mark is prepared before the phone is written, so a list that could not take it stops
// the write; and a serial in the phone that could not be marked is always reported, with the cause.
#pragma once

#include <string>
#include <string_view>

#include "serials/serialList.h"
#include "serials/serialText.h"

namespace serials {

enum class WriteOutcome {
    NotASerial,        // the text cannot be a serial (isSerialText): nothing sent
    Burned,            // the list says it is burned: nothing sent
    ListUnusable,      // busy elsewhere, or the list cannot be read or marked: nothing sent; `error`
    PhoneRefused,      // the phone refused it: nothing marked
    Written,           // in the phone and marked burned
    WrittenUnmarked,   // in the phone, but the mark failed: `error` names the serial and the cause
    WrittenUnchecked,  // there is no list at all: in the phone, nothing checked or marked
};

struct WriteResult {
    WriteOutcome outcome;
    std::string error;  // ListUnusable, WrittenUnmarked: the list's failure text
};

WriteResult writeSerial(SerialList& list, PhoneWrite& phone, std::string_view serial);

}  // namespace serials
