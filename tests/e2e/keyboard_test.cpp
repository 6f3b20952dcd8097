// An operator at the real console with the keyboard alone: the focus goes where the Tab key
// takes it and stays there through message boxes, the file dialog and a switch to another
// window, as in a dialog box. Keys are sent as the keyboard sends them, to the focused window.
// It runs on a wine desktop of its own (tests/support/on-wine-desktop.sh), where the activation
// is wine's alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/textConversion.h"
#include "tests/e2e/consoleDriver.h"
#include "tests/e2e/productionLine.h"
#include "view/controlIds.h"

namespace fs = std::filesystem;

namespace {

// The run's results folder (emptied by the run): workbooks with what xlrd is to find in them.
fs::path results() { return fs::path(environment(L"BRASKLET_RESULTS")).make_preferred(); }

// Another program's window, which the operator switches to and away from.
class OtherWindow {
public:
    OtherWindow()
        : hwnd_(CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE | WS_BORDER, 40, 40, 200, 80,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    ~OtherWindow() { DestroyWindow(hwnd_); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND handle() const { return hwnd_; }

private:
    HWND hwnd_;
};

class OperatorAtTheKeyboard : public testing::Test {
protected:
    // Tab until `id` has the focus; false when the Tab key never gets there.
    bool tabTo(ConsoleProcess& console, int id) {
        for (int presses = 0; presses < 40; ++presses) {
            if (console.focusedControl() == id) return true;
            const int before = console.focusedControl();
            pressKey(VK_TAB);
            if (!console.waitFor([&] { return console.focusedControl() != before; }, 5000)) return false;
        }
        return console.focusedControl() == id;
    }

    // The box a key brought up: what it says, that it is the console's and stands in the middle
    // of the screen; answered with Enter, as the operator would.
    void expectBoxAnsweredWithEnter(ConsoleProcess& console, const std::wstring& text) {
        HWND box = console.dialog();
        ASSERT_TRUE(box) << "no box";
        ASSERT_TRUE(console.waitFor([&] { return console.activeWindow() == box; }));
        EXPECT_EQ(windowText(GetDlgItem(box, 0xFFFF)), text);
        EXPECT_EQ(windowText(box), L"Brasklet");
        EXPECT_EQ(GetWindow(box, GW_OWNER), console.window());
        RECT r{}, work{};
        GetWindowRect(box, &r);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_LE(std::abs((r.left + r.right) - (work.left + work.right)), 2);
        EXPECT_LE(std::abs((r.top + r.bottom) - (work.top + work.bottom)), 2);
        pressKey(VK_RETURN);
        EXPECT_TRUE(console.waitFor([&] { return !IsWindow(box); }));
    }
};

TEST_F(OperatorAtTheKeyboard, TabSpaceAndEnterWriteSerialAfterSerialAndTheFocusStays) {
    const fs::path workbook = results() / "keyboard.xls";
    fs::copy_file(fs::path(environment(L"BRASKLET_TESTDATA")) / "many.xls", workbook);
    ProductionLine line(results() / "keyboard", 1);
    ConsoleProcess& console = line.console(0);
    ASSERT_TRUE(console.window());
    // At start the focus is on the first control of the keyboard order.
    EXPECT_TRUE(console.waitFor([&] { return console.focusedControl() == Button1; }))
        << "focus on " << console.focusedControl();
    // "..." clicked: the focus is on it, and the file dialog gives it back.
    ASSERT_TRUE(line.pick(workbook.wstring(), L"M01"));
    EXPECT_TRUE(console.waitFor([&] { return console.activeWindow() == console.window(); }));
    EXPECT_TRUE(console.waitFor([&] { return console.focusedControl() == Button21; }))
        << "focus on " << console.focusedControl();

    ASSERT_TRUE(tabTo(console, Button7));
    pressKey(VK_SPACE);
    expectBoxAnsweredWithEnter(console, L"设置成功。");
    ASSERT_TRUE(console.waitFor([&] { return console.text(Edit2) == L"M02"; }));
    EXPECT_TRUE(console.waitFor([&] { return console.activeWindow() == console.window(); }));
    EXPECT_EQ(console.focusedControl(), Button7);
    pressKey(VK_SPACE);
    expectBoxAnsweredWithEnter(console, L"设置成功。");
    ASSERT_TRUE(console.waitFor([&] { return console.text(Edit2) == L"M03"; }));

    // Away to another program, and back when that program's window closes: the focus is where
    // it was, so Space writes again.
    {
        OtherWindow other;
        SetForegroundWindow(other.handle());
        ASSERT_TRUE(console.waitFor([&] { return GetForegroundWindow() == other.handle(); }));
        ASSERT_TRUE(console.waitFor([&] { return console.activeWindow() != console.window(); }));
    }
    ASSERT_TRUE(console.waitFor([&] { return console.activeWindow() == console.window(); }))
        << "fg " << GetForegroundWindow() << " console " << console.window();
    EXPECT_TRUE(console.waitFor([&] { return console.focusedControl() == Button7; }))
        << "focus on " << console.focusedControl();
    pressKey(VK_SPACE);
    expectBoxAnsweredWithEnter(console, L"设置成功。");
    ASSERT_TRUE(console.waitFor([&] { return console.text(Edit2) == L"M04"; }));

    EXPECT_EQ(line.writesOf(0), (std::vector<std::string>{"M01", "M02", "M03"}));
    // xlrd reads it back afterwards: those serials burned, nothing else changed.
    std::ofstream expect(results() / "keyboard.expect", std::ios::binary);
    expect << "many.xls\nM01\nM02\nM03\n";
}

// The file dialog names each kind of list with its patterns, offers all of them at once and
// every file, and will not take a name typed for a file that is not there.
TEST_F(OperatorAtTheKeyboard, TheFileDialogOffersTheListsAndWantsAFileThatIsThere) {
    ProductionLine line(results() / "dialog", 1);
    ConsoleProcess& console = line.console(0);
    ASSERT_TRUE(console.waitFor([&] { return console.text(Button1) == L"解除绑定"; }));
    ASSERT_TRUE(tabTo(console, Button21));
    pressKey(VK_SPACE);
    HWND dialog = console.dialog();
    ASSERT_TRUE(dialog);
    HWND types = GetDlgItem(dialog, 0x470);  // cmb1, the file types
    ASSERT_TRUE(types);
    std::vector<std::wstring> offered;
    const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t item[256]{};
        SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        offered.push_back(item);
    }
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"Excel 工作簿 (*.xls;*.xlsx;*.xlsm)", L"ODBC 数据源文件 (*.dsn)",
                                                  L"所有支持的文件", L"所有文件 (*.*)"}));

    // A name typed for no file: the dialog says so and stays.
    enterFileName(dialog, (results() / "no such workbook.xls").wstring());
    HWND warning = nullptr;
    ASSERT_TRUE(console.waitFor([&] {
        warning = console.activeWindow();
        return warning && warning != dialog && warning != console.window();
    })) << "no warning about the missing file";
    PostMessageW(warning, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(console.waitFor([&] { return !IsWindow(warning); }));
    EXPECT_TRUE(IsWindow(dialog));
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(console.waitFor([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(console.text(Edit5), L"");

    // The console has the window and the focus back where the operator left it.
    EXPECT_TRUE(console.waitFor([&] { return console.activeWindow() == console.window(); }));
    EXPECT_TRUE(console.waitFor([&] { return console.focusedControl() == Button21; }))
        << "focus on " << console.focusedControl();
}

}  // namespace
