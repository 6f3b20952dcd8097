/*
 * Runs several consoles side by side, each with a phone folder of its own, and plays their
 * operators. The constructor starts them, pick loads one list into all of them, and clickThrough
 * or runOut then has serials written. Results come from two sides: writes and writesOf read the
 * phones' logs, while successes and expectOnlyKnownBoxes go by the box texts that runOut
 * collected.
 */
#include "tests/e2e/productionLine.h"

#include <fstream>
#include <iostream>

#include "common/textConversion.h"
#include "view/controlIds.h"

namespace fs = std::filesystem;

namespace {

// The first three must equal a box's whole text; kInUse is only searched for within it.
const std::wstring kWritten = L"设置成功。", kRunOut = L"没有有效的序列号。",
                   kBurned = L"该序列号已烧录，系统自动为你获取一个新的序列号。", kInUse = L"正被另一个控制台使用";

// Every serial the phone took, from its log, where it stands in quotes.
std::vector<std::string> serialWrites(const fs::path& phoneFolder) {
    std::vector<std::string> writes;
    std::ifstream log(phoneFolder / "usbdll-sim.log");
    for (std::string line; std::getline(log, line);) {
        if (line.find("\tSetSerialNo\t") == std::string::npos) continue;
        // The serial is the last field: a line ending in a tab and "A17" in quotes gives 5
        // characters, and dropping the quotes leaves A17.
        const std::string serial = line.substr(line.rfind('\t') + 1);
        writes.push_back(serial.substr(1, serial.size() - 2));
    }
    return writes;
}

}  // namespace

ProductionLine::ProductionLine(const fs::path& folder, int consoles, const std::function<void(int)>& beforeStart) {
    for (int i = 0; i < consoles; ++i) {
        Operator& op = operators_.emplace_back();
        op.phone = folder / ("phone" + std::to_string(i));
        fs::create_directories(op.phone);
        // A process copies its parent's environment when it starts, so setting this before each
        // start gives every console its own phone, though they share the work folder.
        SetEnvironmentVariableW(L"USBDLL_SIM_DIR", op.phone.c_str());
        // Runs just before console i starts, so variables it sets reach that console, and later
        // ones too unless changed again.
        if (beforeStart) beforeStart(i);
        op.console = std::make_unique<ConsoleProcess>(folderOfThisProgram() + L"\\Brasklet.exe", folder.wstring());
    }
}

std::function<void(int)> ProductionLine::slowFirstPhone(int ms) {
    return [ms](int console) {
        const std::wstring delays = L"SetSerialNo=" + std::to_wstring(ms);
        // A null value removes the variable, so the delay meant for console 0 is not passed on to
        // console 1.
        SetEnvironmentVariableW(L"USBDLL_SIM_DELAYS", console == 0 ? delays.c_str() : nullptr);
    };
}

// A missing box ends only this function, so the caller goes on unless it checks for the failure. A
// wrong text is recorded and the clicks continue, as that box has already been answered.
void ProductionLine::clickThrough(int i, const std::vector<std::wstring>& boxes) {
    for (const std::wstring& box : boxes) {
        console(i).click(Button7);
        const auto seen = console(i).answerMessageBox();
        ASSERT_TRUE(seen) << "no box after a click, " << narrow(box) << " expected";
        EXPECT_EQ(seen->text, box);
    }
}

std::vector<std::string> ProductionLine::writesOf(int i) const {
    return serialWrites(operators_.at(static_cast<std::size_t>(i)).phone);
}

// Goes console by console and stops at the first failure. Each must offer the same first serial,
// so this belongs before any serial is written.
testing::AssertionResult ProductionLine::pick(const std::wstring& list, const std::wstring& firstSerial) {
    for (Operator& op : operators_) {
        ConsoleProcess& c = *op.console;
        if (!c.window()) return testing::AssertionFailure() << "a console never showed its window";
        if (!c.waitFor([&] { return c.text(Button1) == L"解除绑定"; }))
            return testing::AssertionFailure() << "a console never bound";
        c.click(Button21);
        if (!c.answerFileDialog(list)) return testing::AssertionFailure() << "no file dialog";
        if (!c.waitFor([&] { return c.text(Edit2) == firstSerial; }))
            return testing::AssertionFailure()
                   << "offered " << narrow(c.text(Edit2)) << ", not " << narrow(firstSerial);
    }
    return testing::AssertionSuccess();
}

// The limit is checked between rounds only, so a round under way can run past it. False means some
// console had not reported the end of the list.
bool ProductionLine::runOut(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const auto allDone = [&] {
        for (const Operator& op : operators_)
            if (!op.done) return false;
        return true;
    };
    while (!allDone() && std::chrono::steady_clock::now() < until) {
        // All consoles are clicked before any box is answered, so that their writes can overlap.
        for (Operator& op : operators_)
            if (!op.done) op.console->click(Button7);
        for (Operator& op : operators_) {
            if (op.done) continue;
            // One click may bring several boxes, so they are answered until none shows up for 300
            // ms.
            while (auto box = op.console->answerMessageBox(300)) {
                op.boxes.push_back(box->text);
                if (box->text == kRunOut) op.done = true;
            }
        }
    }
    return allDone();
}

// Counts over all phones together: a serial that two phones took, or one phone twice, stands at 2.
std::map<std::string, int> ProductionLine::writes() const {
    std::map<std::string, int> times;
    for (const Operator& op : operators_)
        for (const std::string& serial : serialWrites(op.phone)) ++times[serial];
    return times;
}

// Boxes answered in clickThrough are not kept in `boxes`, so they do not count here.
int ProductionLine::successes() const {
    int n = 0;
    for (const Operator& op : operators_)
        for (const std::wstring& box : op.boxes) n += box == kWritten;
    return n;
}

void ProductionLine::expectOnlyKnownBoxes() const {
    for (const Operator& op : operators_) {
        std::map<std::wstring, int> seen;
        for (const std::wstring& box : op.boxes) {
            ++seen[box];
            const bool known =
                box == kWritten || box == kRunOut || box == kBurned || box.find(kInUse) != std::wstring::npos;
            EXPECT_TRUE(known) << narrow(box);
        }
        // The operators lie side by side in memory, so the distance from the first is the
        // console's number.
        std::cout << "console " << (&op - operators_.data()) << ":";
        for (const auto& [box, times] : seen) std::cout << " " << times << "x " << narrow(box);
        std::cout << "\n";
    }
}
