/*
 * Three setters arm one shared hook object, and the file layer uses the settings up as it asks the
 * hook: a failure is spent when returned, so the next attempt goes through.
 */
#include "tests/workbook/faultInjection.h"

#include <cerrno>
#include <memory>
#include <utility>

namespace faults {
namespace {

using serials::fileLayer::FileContent;
using serials::fileLayer::Step;

#ifdef _WIN32
constexpr long kRefused = 29;           // ERROR_WRITE_FAULT
constexpr long kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
#else
constexpr long kRefused = EIO;
constexpr long kSharingViolation = EBUSY;
#endif

class Injector : public serials::fileLayer::FaultHook {
public:
    std::optional<long> failure(Step step) override {
        // Sharing violations come first: with failAt also set to Replace, it stays armed until the
        // count is used up.
        if (step == Step::Replace && sharingViolations > 0) {
            --sharingViolations;
            return kSharingViolation;
        }
        if (failAt != step) return std::nullopt;
        failAt.reset();
        return kRefused;
    }
    FileContent readBack(FileContent written) override {
        if (!std::exchange(damage, false)) return written;
        const std::string_view bytes = written.bytes();
        // The shared copy goes with the half-length view because written itself ends with this
        // call.
        return FileContent(std::make_shared<FileContent>(written), bytes.substr(0, bytes.size() / 2),
                           written.version());
    }

    std::optional<Step> failAt;
    bool damage = false;
    int sharingViolations = 0;
};

Injector& injector() {
    static Injector one;
    // Runs on each access, so a setter needs no separate installation step.
    serials::fileLayer::setFaultHook(&one);
    return one;
}

}  // namespace

void failNextReplaceAt(std::optional<Step> step) { injector().failAt = step; }
void damageNextReplacement() { injector().damage = true; }
void sharingViolationsAtReplace(int times) { injector().sharingViolations = times; }

}  // namespace faults
