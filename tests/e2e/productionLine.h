// Operators at real consoles, each console with a phone of its own, writing serials from one
// list until it runs out: what the provisioning tests on a workbook and on a table share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/consoleDriver.h"

class ProductionLine {
public:
    // Starts `consoles` consoles in `folder`; console i keeps its phone's memory and log in
    // folder/phone<i>. `beforeStart(i)` may set console i's environment (its phone's delays).
    ProductionLine(const std::filesystem::path& folder, int consoles,
                   const std::function<void(int)>& beforeStart = nullptr);

    // For the constructor: console 0's phone takes `ms` over every serial, the others none.
    static std::function<void(int)> slowFirstPhone(int ms);

    ConsoleProcess& console(int i) { return *operators_.at(static_cast<std::size_t>(i)).console; }
    // Console i's operator clicks "设置序列号" once for each of `boxes`, answering the box each
    // click shows: it must be that one.
    void clickThrough(int i, const std::vector<std::wstring>& boxes);
    // The serials console i's phone has been asked to take, by its log.
    std::vector<std::string> writesOf(int i) const;

    // Every console bound, `list` picked in its file dialog, and `firstSerial` offered.
    testing::AssertionResult pick(const std::wstring& list, const std::wstring& firstSerial);
    // Every operator clicks "设置序列号" as fast as the consoles let them, answering every box,
    // until each console says the list has run out; false when that takes longer than `limit`.
    bool runOut(std::chrono::seconds limit);

    // How many times each serial went into a phone, by the phones' logs.
    std::map<std::string, int> writes() const;
    // The "设置成功。" boxes of all consoles.
    int successes() const;
    // Each box is one a line expects: written, run out, burned (another station was first) or
    // the list in use by another console. Prints each console's boxes, counted.
    void expectOnlyKnownBoxes() const;

private:
    struct Operator {
        std::unique_ptr<ConsoleProcess> console;
        std::filesystem::path phone;
        std::vector<std::wstring> boxes;
        bool done = false;
    };
    std::vector<Operator> operators_;
};
