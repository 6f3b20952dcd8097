// The window class's icon comes from the program's own resources: the id the code asks for is
// the one the build gives Brasklet.exe (BRASKLET_EXE), at both sizes the system asks for; a
// module without it gets the system's icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "app/programIcon.h"

namespace {

struct ModuleFree {
    void operator()(HMODULE m) const { FreeLibrary(m); }
};
using OwnedModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

SIZE iconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    const SIZE size{bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

TEST(ProgramIcon, IsTheProgramsOwnAtTheSystemsSizes) {
    const OwnedModule console(LoadLibraryExW(_wgetenv(L"BRASKLET_EXE"), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(console);
    const HICON system = LoadIconW(nullptr, IDI_APPLICATION);
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case c : {Case{"large", SM_CXICON, SM_CYICON}, Case{"small", SM_CXSMICON, SM_CYSMICON}}) {
        SCOPED_TRACE(c.name);
        const HICON icon = programIcon(console.get(), c.width, c.height);
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon, system);
        const SIZE size = iconSize(icon);
        EXPECT_EQ(size.cx, GetSystemMetrics(c.width));
        EXPECT_EQ(size.cy, GetSystemMetrics(c.height));
    }
    // This test program carries no icon.
    EXPECT_EQ(programIcon(GetModuleHandleW(nullptr), SM_CXICON, SM_CYICON), system);
}

}  // namespace
