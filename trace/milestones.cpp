#include "trace/milestones.h"

#include "trace/quotedText.h"
#include "trace/traceTexts.h"

namespace trace {
namespace {

std::string milestone(std::string_view what) { return texts::milestone + std::string(what); }

const char* statusName(serials::SerialStatus status) {
    switch (status) {
    case serials::SerialStatus::Absent: return "absent";
    case serials::SerialStatus::Free: return "free";
    case serials::SerialStatus::Burned: return "burned";
    }
    return "?";
}

const char* outcomeName(serials::WriteOutcome outcome) {
    using serials::WriteOutcome;
    switch (outcome) {
    case WriteOutcome::NotASerial: return "NotASerial";
    case WriteOutcome::Burned: return "Burned";
    case WriteOutcome::ListUnusable: return "ListUnusable";
    case WriteOutcome::MarkFailed: return "MarkFailed";
    case WriteOutcome::PhoneRefused: return "PhoneRefused";
    case WriteOutcome::RefusedMarked: return "RefusedMarked";
    case WriteOutcome::RefusedUncertain: return "RefusedUncertain";
    case WriteOutcome::Written: return "Written";
    case WriteOutcome::WrittenUnchecked: return "WrittenUnchecked";
    }
    return "?";
}

// A step that may fail: traced with its result, or with the failure, which goes on.
template <typename Step>
void traced(EventLog& log, const std::string& done, const char* failed, const std::string& serial, Step step) {
    const auto at = Clock::now();
    try {
        step();
    } catch (const serials::SerialListError& error) {
        log.add(milestone(failed) + " " + serial + ": " + error.what(), at);
        throw;
    }
    log.add(milestone(done) + " " + serial, at);
}

class TracedClaim final : public serials::SerialClaim {
public:
    TracedClaim(std::unique_ptr<serials::SerialClaim> claim, EventLog& log, std::string serial)
        : claim_(std::move(claim)), log_(log), serial_(std::move(serial)) {}

    serials::SerialStatus status() const override { return claim_->status(); }
    void mark() override { traced(log_, texts::marked, texts::markFailed, serial_, [&] { claim_->mark(); }); }
    void undo() override { traced(log_, texts::undone, texts::undoFailed, serial_, [&] { claim_->undo(); }); }

private:
    std::unique_ptr<serials::SerialClaim> claim_;
    EventLog& log_;
    std::string serial_;
};

}  // namespace

std::optional<std::string> TracedList::nextFree() {
    const auto at = Clock::now();
    std::optional<std::string> next;
    try {
        next = list_.nextFree();
    } catch (const serials::SerialListError& error) {
        log_.add(milestone(texts::nextFreeFailed) + ": " + error.what(), at);
        throw;
    }
    log_.add(next ? milestone(texts::nextFree) + " " + quoteUtf8(*next) : milestone(texts::noneFree), at);
    return next;
}

std::unique_ptr<serials::SerialClaim> TracedList::claim(std::string_view serial) {
    const auto at = Clock::now();
    const std::string quoted = quoteUtf8(serial);
    std::unique_ptr<serials::SerialClaim> claim;
    try {
        claim = list_.claim(serial);
    } catch (const serials::SerialListError& error) {
        log_.add(milestone(texts::claimRefused) + " " + quoted + ": " + error.what(), at);
        throw;
    }
    if (!claim) {
        log_.add(milestone(texts::claimed) + " " + quoted + ": no list", at);
        return nullptr;
    }
    log_.add(milestone(texts::claimed) + " " + quoted + ": " + statusName(claim->status()), at);
    return std::make_unique<TracedClaim>(std::move(claim), log_, quoted);
}

// The path as it stands, last on its line: a Windows path quoted would have every backslash escaped.
void traceListPicked(EventLog& log, std::string_view path) {
    log.add(milestone(texts::listPicked) + " " + std::string(path));
}

void traceOutcome(EventLog& log, const serials::WriteResult& result) {
    std::string line = milestone(texts::outcome) + " " + outcomeName(result.outcome);
    if (!result.error.empty()) line += ": " + result.error;
    log.add(line);
}

}  // namespace trace
