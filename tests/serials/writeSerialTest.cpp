// The write protocol's outcomes with the read-back, over a list and a phone in memory: the phone
// is read before the write and after it until it holds what was sent, five times 200 ms apart at
// most, and nothing read back frees a serial.
#include <gtest/gtest.h>

#include "serials/writeSerial.h"
#include "tests/support/fakeSerials.h"

namespace {

using serials::ReadBack;
using serials::WriteOutcome;

std::vector<std::string> readsAndPauses(int reads) {
    std::vector<std::string> calls;
    for (int i = 0; i < reads; ++i) {
        if (i > 0) calls.push_back("pause 200");
        calls.push_back("read");
    }
    return calls;
}

TEST(WriteSerial, TheSerialIsReadBackUntilThePhoneHoldsWhatWasSent) {
    struct Case {
        const char* name;
        void (*setUp)(fakes::Phone&);
        ReadBack readBack;
        std::optional<std::string> after;
        int readsAfter;
    } cases[] = {
        {"equal at once", [](fakes::Phone&) {}, ReadBack::Equal, "SN-0042", 1},
        {"equal only at the third try", [](fakes::Phone& p) { p.silentReads = 2; }, ReadBack::Equal, "SN-0042", 3},
        {"equal at the fifth and last try", [](fakes::Phone& p) { p.silentReads = 4; }, ReadBack::Equal, "SN-0042", 5},
        {"the phone keeps only 3 bytes", [](fakes::Phone& p) { p.keepBytes = 3; }, ReadBack::Differs, "SN-", 5},
        {"the phone keeps nothing", [](fakes::Phone& p) { p.keepBytes = 0; }, ReadBack::Differs, "", 5},
        {"the phone answers no read", [](fakes::Phone& p) { p.neverReads = true; }, ReadBack::Unreadable, std::nullopt, 5},
        {"one read too few", [](fakes::Phone& p) { p.silentReads = 5; }, ReadBack::Unreadable, std::nullopt, 5},
    };
    for (const Case& c : cases) {
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (listed ? ", from the list" : ", no list"));
            fakes::List list({.noList = !listed});
            fakes::Phone phone;
            phone.held = "OLD-7";
            c.setUp(phone);
            const serials::WriteResult r = serials::writeSerial(list, phone, "SN-0042");
            EXPECT_EQ(r.outcome, listed ? WriteOutcome::Written : WriteOutcome::WrittenUnchecked);
            EXPECT_EQ(r.readBack, c.readBack);
            EXPECT_EQ(r.after, c.after);
            EXPECT_EQ(r.before, "OLD-7");
            // Nothing read back frees the serial: marked once, never taken back.
            EXPECT_EQ(list.log.marks, listed ? 1 : 0);
            EXPECT_EQ(list.log.undos, 0);
            std::vector<std::string> calls = {"read", "write SN-0042"};
            for (const std::string& call : readsAndPauses(c.readsAfter)) calls.push_back(call);
            EXPECT_EQ(phone.calls, calls);
        }
    }
}

TEST(WriteSerial, WhatNeverReachesThePhoneIsNotReadEither) {
    struct Case {
        const char* name;
        fakes::ListSetup setup;
        bool accepts;
        WriteOutcome outcome;
        std::vector<std::string> calls;
    } cases[] = {
        {"burned", {.status = serials::SerialStatus::Burned}, true, WriteOutcome::Burned, {}},
        {"the claim refused", {.claimFails = serials::ListFailure::InUse}, true, WriteOutcome::ListUnusable, {}},
        {"the mark failed", {.markFails = serials::ListFailure::Unusable}, true, WriteOutcome::MarkFailed, {}},
        {"the phone refuses: no read back", {}, false, WriteOutcome::PhoneRefused, {"read", "write S1"}},
        {"the phone refuses, the undo fails", {.undoFails = true}, false, WriteOutcome::RefusedMarked,
         {"read", "write S1"}},
        {"the phone refuses, the undo uncertain", {.undoUncertain = true}, false, WriteOutcome::RefusedUncertain,
         {"read", "write S1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::List list(c.setup);
        fakes::Phone phone;
        phone.accepts = c.accepts;
        const serials::WriteResult r = serials::writeSerial(list, phone, "S1");
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.readBack, ReadBack::NotRead);
        EXPECT_EQ(phone.calls, c.calls);
    }
}

TEST(WriteSerial, ASerialNotInTheListIsWrittenAndReadBackUnmarked) {
    fakes::List list({.status = serials::SerialStatus::Absent});
    fakes::Phone phone;
    const serials::WriteResult r = serials::writeSerial(list, phone, "X9");
    EXPECT_EQ(r.outcome, WriteOutcome::Written);
    EXPECT_FALSE(r.listed);
    EXPECT_EQ(r.readBack, ReadBack::Equal);
    EXPECT_EQ(r.before, std::nullopt);  // the phone held none
}

}  // namespace
