// A serial list and a phone in memory, set up to give each outcome of the write protocol: a
// claim refused by kind, a serial burned or absent, a mark or an undo that fails, a phone that
// refuses, keeps part of a serial, or needs a few reads before it answers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serials/serialList.h"

namespace fakes {

struct ListSetup {
    bool noList = false;                              // claim() gives nullptr
    std::optional<serials::ListFailure> claimFails;   // claim() throws this kind
    serials::SerialStatus status = serials::SerialStatus::Free;
    std::optional<serials::ListFailure> markFails;    // mark() throws this kind
    bool undoFails = false, undoUncertain = false;
};

struct ListLog {
    int marks = 0, undos = 0;
};

class Claim : public serials::SerialClaim {
public:
    Claim(const ListSetup& setup, ListLog& log) : setup_(setup), log_(log) {}
    serials::SerialStatus status() const override { return setup_.status; }
    void mark() override {
        if (setup_.markFails) throw serials::SerialListError("mark failed", *setup_.markFails);
        ++log_.marks;
    }
    void undo() override {
        if (setup_.undoUncertain) throw serials::UncertainUndo("undo uncertain");
        if (setup_.undoFails) throw serials::SerialListError("undo failed");
        ++log_.undos;
    }

private:
    const ListSetup& setup_;
    ListLog& log_;
};

class List : public serials::SerialList {
public:
    explicit List(ListSetup setup = {}) : setup(setup) {}
    std::optional<std::string> nextFree() override { return std::nullopt; }
    std::unique_ptr<serials::SerialClaim> claim(std::string_view) override {
        if (setup.claimFails) throw serials::SerialListError("claim refused", *setup.claimFails);
        if (setup.noList) return nullptr;
        return std::make_unique<Claim>(setup, log);
    }
    std::optional<std::size_t> freeCount() override { return std::nullopt; }

    ListSetup setup;
    ListLog log;
};

// A phone's memory: what it holds, and how it keeps a serial and answers reads.
class Phone : public serials::PhoneWrite {
public:
    std::optional<std::string> held;  // nullopt: nothing was ever written
    bool accepts = true;
    int keepBytes = -1;      // keeps only this many bytes of a serial (negative: all)
    int silentReads = 0;     // after a write, this many reads fail before the phone answers
    bool neverReads = false; // no read after a write ever answers
    std::vector<std::string> calls;  // "read", "write S", "pause 200"

    bool write(std::string_view serial) override {
        calls.push_back("write " + std::string(serial));
        if (!accepts) return false;
        held = std::string(serial.substr(0, keepBytes < 0 ? serial.size() : std::size_t(keepBytes)));
        sent_ = std::string(serial);
        written_ = true;
        return true;
    }
    std::optional<serials::PhoneSerial> read() override {
        calls.push_back("read");
        if (written_ && (neverReads || silentReads-- > 0)) return std::nullopt;
        if (!held) return std::nullopt;
        return serials::PhoneSerial{*held, written_ && *held == sent_};
    }
    void pause(unsigned ms) override { calls.push_back("pause " + std::to_string(ms)); }

private:
    std::string sent_;
    bool written_ = false;
};

}  // namespace fakes
