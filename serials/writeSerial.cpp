#include "serials/writeSerial.h"

#include <memory>

#include "serials/serialText.h"

namespace serials {

namespace {

// Reads the phone until it holds what was sent, a few times with a pause between.
void readBack(PhoneWrite& phone, WriteResult& result) {
    result.readBack = ReadBack::Unreadable;
    for (int attempt = 0; attempt < kReadBackTries; ++attempt) {
        if (attempt > 0) phone.pause(kReadBackPauseMs);
        const std::optional<PhoneSerial> held = phone.read();
        if (!held) continue;
        result.after = held->text;
        result.readBack = ReadBack::Differs;
        if (held->asSent) {
            result.readBack = ReadBack::Equal;
            return;
        }
    }
}

// Writes the serial, with what the phone held before it recorded.
bool write(PhoneWrite& phone, std::string_view serial, WriteResult& result) {
    if (const std::optional<PhoneSerial> held = phone.read()) result.before = held->text;
    return phone.write(serial);
}

}  // namespace

WriteResult writeSerial(SerialList& list, PhoneWrite& phone, std::string_view serial) {
    WriteResult result;
    if (!isSerialText(serial)) return result;

    // The claim is let go when this returns, before the window shows anything.
    std::unique_ptr<SerialClaim> claim;
    try {
        claim = list.claim(serial);
    } catch (const SerialListError& e) {
        result.outcome = WriteOutcome::ListUnusable;
        result.error = e.what();
        result.failure = e.kind();
        return result;
    }
    if (!claim) {
        result.outcome = write(phone, serial, result) ? WriteOutcome::WrittenUnchecked : WriteOutcome::PhoneRefused;
        if (result.outcome == WriteOutcome::WrittenUnchecked) readBack(phone, result);
        return result;
    }
    const SerialStatus status = claim->status();
    if (status == SerialStatus::Burned) {
        result.outcome = WriteOutcome::Burned;
        return result;
    }
    try {
        claim->mark();
    } catch (const SerialListError& e) {
        result.outcome = WriteOutcome::MarkFailed;
        result.error = e.what();
        result.failure = e.kind();
        return result;
    }

    // From here the serial is burned in the list: a failure costs it, never writes it twice.
    result.listed = status != SerialStatus::Absent;
    if (write(phone, serial, result)) {
        // The serial is in the phone and burned in the list: the claim has done its work, and
        // other stations need not wait while the phone is read back.
        claim.reset();
        result.outcome = WriteOutcome::Written;
        readBack(phone, result);
        return result;
    }
    try {
        claim->undo();
        result.outcome = WriteOutcome::PhoneRefused;
    } catch (const UncertainUndo& e) {
        result.outcome = WriteOutcome::RefusedUncertain;
        result.error = e.what();
    } catch (const SerialListError& e) {
        result.outcome = WriteOutcome::RefusedMarked;
        result.error = e.what();
    }
    return result;
}

}  // namespace serials
