#include "serials/writeSerial.h"

#include <exception>
#include <memory>

#include "serials/serialText.h"

namespace serials {

WriteResult writeSerial(SerialList& list, PhoneWrite& phone, std::string_view serial) {
    if (!isSerialText(serial)) return {WriteOutcome::NotASerial, {}};

    // The claim is let go when this returns, before the window shows anything.
    std::unique_ptr<SerialClaim> claim;
    try {
        claim = list.claim(serial);
    } catch (const SerialListError& e) {
        return {WriteOutcome::ListUnusable, e.what()};
    }
    if (!claim) return {phone.write(serial) ? WriteOutcome::WrittenUnchecked : WriteOutcome::PhoneRefused, {}};
    if (claim->status() == SerialStatus::Burned) return {WriteOutcome::Burned, {}};

    if (!phone.write(serial)) return {WriteOutcome::PhoneRefused, {}};
    // From here the serial is in the phone: whatever stops the mark is reported, never lost.
    try {
        claim->commit();
    } catch (const std::exception& e) {
        return {WriteOutcome::WrittenUnmarked, e.what()};
    }
    return {WriteOutcome::Written, {}};
}

}  // namespace serials
