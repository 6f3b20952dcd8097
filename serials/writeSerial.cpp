#include "serials/writeSerial.h"

#include <memory>

#include "serials/serialText.h"

namespace serials {

WriteResult writeSerial(SerialList& list, PhoneWrite& phone, std::string_view serial) {
    if (!isSerialText(serial)) return {WriteOutcome::NotASerial, {}};

    // The claim is let go when this returns, before the window shows anything.
    std::unique_ptr<SerialClaim> claim;
    try {
        claim = list.claim(serial);
        if (!claim) return {phone.write(serial) ? WriteOutcome::WrittenUnchecked : WriteOutcome::PhoneRefused, {}};
        if (claim->status() == SerialStatus::Burned) return {WriteOutcome::Burned, {}};
        claim->mark();
    } catch (const SerialListError& e) {
        return {WriteOutcome::ListUnusable, e.what()};
    }

    // From here the serial is burned in the list: a failure costs it, never writes it twice.
    if (phone.write(serial)) return {WriteOutcome::Written, {}};
    try {
        claim->undo();
    } catch (const UncertainUndo& e) {
        return {WriteOutcome::RefusedUncertain, e.what()};
    } catch (const SerialListError& e) {
        return {WriteOutcome::RefusedMarked, e.what()};
    }
    return {WriteOutcome::PhoneRefused, {}};
}

}  // namespace serials
