// The console as a user gets it: unpacked from its release package into a folder of its own
// (BRASKLET_PACKAGE_DIR), with a phone library put beside it (tests/release/check-package.sh).
#include <gtest/gtest.h>

#include "tests/e2e/consoleDriver.h"
#include "view/controlIds.h"

namespace {

TEST(PackagedConsole, StartsConnectedAtItsSize) {
    const std::wstring folder = environment(L"BRASKLET_PACKAGE_DIR");
    ASSERT_FALSE(folder.empty());
    ConsoleProcess brasklet(folder + L"\\Brasklet.exe", folder);
    ASSERT_TRUE(brasklet.window());
    EXPECT_TRUE(brasklet.waitFor([&] { return brasklet.statusText(StatusBar1) == L"已连接"; }));
    // The outer size stays the designer's with the files' subsystem version 6.0.
    RECT outer{};
    GetWindowRect(brasklet.window(), &outer);
    EXPECT_EQ(outer.right - outer.left, 905);
    EXPECT_EQ(outer.bottom - outer.top, 508);
    brasklet.close();
    EXPECT_EQ(brasklet.waitExit(), 0u);
}

}  // namespace
