// The serial milestones: the write protocol run over a list seen through the traced list, each
// path of a click followed in the log from the claim to the outcome.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "serials/writeSerial.h"
#include "trace/milestones.h"

namespace {

struct ListScript {
    bool noList = false;
    serials::SerialStatus status = serials::SerialStatus::Free;
    const char* claimError = nullptr;
    const char* markError = nullptr;
    const char* undoError = nullptr;
};

class ScriptedClaim final : public serials::SerialClaim {
public:
    explicit ScriptedClaim(const ListScript& script) : script_(script) {}
    serials::SerialStatus status() const override { return script_.status; }
    void mark() override {
        if (script_.markError) throw serials::SerialListError(script_.markError);
    }
    void undo() override {
        if (script_.undoError) throw serials::SerialListError(script_.undoError);
    }

private:
    const ListScript& script_;
};

class ScriptedList final : public serials::SerialList {
public:
    explicit ScriptedList(ListScript script) : script_(script) {}
    std::optional<std::string> nextFree() override { return "A2"; }
    std::optional<std::size_t> freeCount() override { return 1; }
    std::unique_ptr<serials::SerialClaim> claim(std::string_view) override {
        if (script_.claimError) throw serials::SerialListError(script_.claimError);
        if (script_.noList) return nullptr;
        return std::make_unique<ScriptedClaim>(script_);
    }

private:
    ListScript script_;
};

class Phone final : public serials::PhoneWrite {
public:
    explicit Phone(bool takes) : takes_(takes) {}
    bool write(std::string_view) override { return takes_; }
    std::optional<serials::PhoneSerial> read() override { return serials::PhoneSerial{"A1", takes_}; }
    void pause(unsigned) override {}

private:
    bool takes_;
};

struct MilestoneCase {
    const char* name;
    ListScript list;
    bool phoneTakes;
    std::vector<std::string> lines;
};

TEST(Milestones, EveryPathOfAWriteFromTheClaimToTheOutcome) {
    const MilestoneCase cases[] = {
        {"written", {}, true,
         {"◆ serial claimed \"A1\": free", "◆ marked burned \"A1\"", "◆ write outcome Written"}},
        {"burned", {.status = serials::SerialStatus::Burned}, true,
         {"◆ serial claimed \"A1\": burned", "◆ write outcome Burned"}},
        {"not in the list", {.status = serials::SerialStatus::Absent}, true,
         {"◆ serial claimed \"A1\": absent", "◆ marked burned \"A1\"", "◆ write outcome Written"}},
        {"refused and undone", {}, false,
         {"◆ serial claimed \"A1\": free", "◆ marked burned \"A1\"", "◆ mark undone \"A1\"",
          "◆ write outcome PhoneRefused"}},
        {"refused, the undo failed", {.undoError = "gone"}, false,
         {"◆ serial claimed \"A1\": free", "◆ marked burned \"A1\"", "◆ undo failed \"A1\": gone",
          "◆ write outcome RefusedMarked: gone"}},
        {"the mark failed", {.markError = "read-only"}, true,
         {"◆ serial claimed \"A1\": free", "◆ mark failed \"A1\": read-only", "◆ write outcome MarkFailed: read-only"}},
        {"held by another station", {.claimError = "in use"}, true,
         {"◆ claim refused \"A1\": in use", "◆ write outcome ListUnusable: in use"}},
        {"no list at all", {.noList = true}, true,
         {"◆ serial claimed \"A1\": no list", "◆ write outcome WrittenUnchecked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace::EventLog log;
        ScriptedList list(c.list);
        trace::TracedList traced(list, log);
        Phone phone(c.phoneTakes);
        trace::traceOutcome(log, serials::writeSerial(traced, phone, "A1"));
        std::vector<std::string> lines;
        for (const auto& line : log.lines()) lines.push_back(line.substr(13));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Milestones, TheListPickedAndTheNextFreeSerial) {
    trace::EventLog log;
    ScriptedList list({});
    trace::TracedList traced(list, log);
    trace::traceListPicked(log, "e:\\testA.xls");
    EXPECT_EQ(traced.nextFree(), "A2");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(13), "◆ list picked e:\\testA.xls");
    EXPECT_EQ(lines[1].substr(13), "◆ next free serial \"A2\"");
}

}  // namespace
