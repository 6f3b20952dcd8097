// The window on a screen of another DPI: the layout, given at 96 DPI, at the screen's scale.
// The same program runs in prefixes whose screens have 96, 144 and 192 DPI (BRASKLET_DPI), and
// checks what an operator would see go wrong: a control outside its group, two controls over
// each other, a caption cut off, a place or a font that did not grow with the screen.
#include "tests/window/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "app/layout.h"
#include "app/placement.h"

// Named: the window tests compile in one unit, where layout_test.cpp has helpers of these names.
namespace scaling_tests {

RECT placeInParent(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string describe(const RECT& r) {
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ", " << r.right - r.left << " x " << r.bottom - r.top << ")";
    return s.str();
}

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct Measure {
    SIZE text{};
};

Measure measure(HWND control, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    Measure m;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &m.text);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return m;
}

HFONT fontOf(HWND control) { return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)); }

// The face and heights the layout gives at 96 DPI.
struct LayoutFonts {
    HFONT form, label, label19;
    LayoutFonts() {
        auto make = [](int height, int weight) {
            return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
        };
        form = make(13, FW_NORMAL), label = make(12, FW_BOLD), label19 = make(13, FW_BOLD);
    }
    ~LayoutFonts() {
        for (HFONT f : {form, label, label19}) DeleteObject(f);
    }
    HFONT of(const ControlEntry& c) const {
        if (c.kind != ControlKind::Label) return form;
        return c.id == Label19 ? label19 : label;
    }
};

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Without the phone, so that no report changes the window after it is built.
class ScaledLayoutTest : public WindowTest {
protected:
    ScaledLayoutTest() { phonePluggedIn = false; }

    // Where the layout puts a control at 96 DPI; a label as wide as its text is there.
    RECT layoutPlace(const ControlEntry& c) const {
        if (c.kind != ControlKind::Label) return {c.x, c.y, c.x + c.width, c.y + c.height};
        const SIZE text = measure(form->Item(c.id), layoutFonts.of(c), c.caption).text;
        return {c.x, c.y, c.x + text.cx, c.y + text.cy};
    }

    // A control as it stands: the spin field with its buttons.
    RECT placeOf(const ControlEntry& c) const {
        RECT r = placeInParent(form->Item(c.id));
        if (c.id == SpinEdit1) r.right = placeInParent(form->Item(SpinEdit1Buttons)).right;
        return r;
    }

    void expectScaledLayout(unsigned dpi);

    LayoutFonts layoutFonts;
};

// Within a pixel of the 96-DPI length at `dpi`.
::testing::AssertionResult nearScaled(long actual, int layout, unsigned dpi) {
    const double expected = layout * dpi / 96.0;
    if (std::abs(actual - expected) <= 1.0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << layout << " at " << dpi << " DPI (" << expected
                                         << ")";
}

void ScaledLayoutTest::expectScaledLayout(unsigned dpi) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    HWND window = form->Handle();
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    EXPECT_TRUE(nearScaled(outer.left, 203, dpi));
    EXPECT_TRUE(nearScaled(outer.top, 166, dpi));
    EXPECT_TRUE(nearScaled(outer.right - outer.left, 905, dpi));
    EXPECT_TRUE(nearScaled(outer.bottom - outer.top, 508, dpi));

    std::map<ControlId, RECT> placed;
    for (const ControlEntry& c : layoutTable()) {
        SCOPED_TRACE(c.name);
        HWND control = form->Item(c.id);
        ASSERT_TRUE(control);
        const RECT r = placeOf(c);
        placed[c.id] = r;

        // Inside its parent.
        RECT parent{};
        GetClientRect(GetParent(control), &parent);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= parent.right && r.bottom <= parent.bottom)
            << describe(r) << " in " << describe(parent);

        // Where the layout puts it, at the screen's scale.
        if (c.dock == Dock::None) {
            EXPECT_TRUE(nearScaled(r.left, c.x, dpi));
            EXPECT_TRUE(nearScaled(r.top, c.y, dpi));
        }
        if (c.dock == Dock::None && c.kind != ControlKind::Label) {
            // A radio button may take more room for its caption, never less.
            if (c.kind == ControlKind::Radio) {
                EXPECT_GE(r.right - r.left + 1, c.width * static_cast<int>(dpi) / 96);
            } else {
                EXPECT_TRUE(nearScaled(r.right - r.left, c.width, dpi));
            }
            EXPECT_TRUE(nearScaled(r.bottom - r.top, c.height, dpi));
        }

        // Drawn in the layout's fonts at the screen's scale.
        LOGFONTW font{};
        GetObjectW(fontOf(control), sizeof font, &font);
        const int height = c.kind != ControlKind::Label ? 13 : c.id == Label19 ? 13 : 12;
        EXPECT_TRUE(nearScaled(-font.lfHeight, height, dpi)) << "font height";

        // Its caption fits: a push button's within it, a radio button's beside its circle (as
        // large as the button draws it), a label is as large as its text, a group box's caption
        // stands between its corners.
        const std::wstring caption = textOf(control);
        if (caption.empty() || c.kind == ControlKind::SpinEdit) continue;
        const Measure m = measure(control, fontOf(control), caption);
        const long width = r.right - r.left, height_ = r.bottom - r.top;
        switch (c.kind) {
        case ControlKind::Button:
        case ControlKind::Toggle:
            EXPECT_LE(m.text.cx, width) << "caption " << utf8(caption);
            EXPECT_LE(m.text.cy + 4, height_) << "caption " << utf8(caption);
            break;
        case ControlKind::Radio: {
            const int circle = 12 * static_cast<int>(dpi) / 96 + 1;
            EXPECT_LE(circle + m.text.cx, width) << "caption " << utf8(caption);
            EXPECT_LE(m.text.cy, height_) << "caption " << utf8(caption);
            break;
        }
        case ControlKind::Label:
            EXPECT_GE(width, m.text.cx) << "caption " << utf8(caption);
            EXPECT_GE(height_, m.text.cy) << "caption " << utf8(caption);
            if (c.inBlanks) {
                // The control in its blanks covers no letter: the text before them ends left of
                // it, and the label is wide enough for the text after them to start right of it.
                const RECT held = placeOf(*entryOf(c.inBlanks));
                const std::size_t blanks = caption.find(L' '), end = caption.find_first_not_of(L' ', blanks);
                const HFONT own = fontOf(control);
                EXPECT_LE(r.left + measure(control, own, caption.substr(0, blanks)).text.cx, held.left);
                EXPECT_GE(r.right - measure(control, own, caption.substr(end)).text.cx, held.right);
            }
            break;
        case ControlKind::GroupBox: EXPECT_LE(m.text.cx + 16, width) << "caption " << utf8(caption); break;
        default: break;
        }
    }

    // The docked areas: the top group and the status bar keep their heights, the commands' group
    // fills what is between them.
    const RECT top = placed[GroupBox4], commands = placed[GroupBox1], status = placed[StatusBar1];
    EXPECT_EQ(top.top, 0);
    EXPECT_TRUE(nearScaled(top.bottom - top.top, 73, dpi));
    EXPECT_EQ(top.right - top.left, client.right);
    EXPECT_EQ(commands.top, top.bottom);
    EXPECT_EQ(commands.bottom, status.top);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_TRUE(nearScaled(status.bottom - status.top, 19, dpi));

    // No two controls of one parent over each other, unless the layout itself puts them so, and
    // then by no more than it does, scaled: a radio button's last pixel under the next one, the
    // spin field in the blanks of Label19's text.
    const auto table = layoutTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            const ControlEntry &a = table[i], &b = table[j];
            if (a.parent != b.parent) continue;
            RECT both{};
            if (!IntersectRect(&both, &placed[a.id], &placed[b.id])) continue;
            RECT atLayout{};
            const RECT la = layoutPlace(a), lb = layoutPlace(b);
            const bool overlapsAtLayout = IntersectRect(&atLayout, &la, &lb);
            const long scale = static_cast<long>(dpi);
            EXPECT_TRUE(overlapsAtLayout &&
                        both.right - both.left <= (atLayout.right - atLayout.left) * scale / 96 + 1 &&
                        both.bottom - both.top <= (atLayout.bottom - atLayout.top) * scale / 96 + 1)
                << a.name << " " << describe(placed[a.id]) << " and " << b.name << " " << describe(placed[b.id])
                << " overlap by " << describe(both) << ", at 96 DPI by " << describe(atLayout);
        }
    }
}

TEST_F(ScaledLayoutTest, TheLayoutStandsAtTheScreensScale) {
    // The prefix's screen is the one the test run asks for: no DPI of another run is tested twice.
    const char* asked = std::getenv("BRASKLET_DPI");
    const unsigned dpi = static_cast<unsigned>(screenDpi());
    if (asked) {
        EXPECT_EQ(dpi, static_cast<unsigned>(std::atoi(asked)));
    }
    expectScaledLayout(dpi);
}

// Moved to a monitor of another DPI, the window takes the rectangle the system suggests and
// lays itself out at the monitor's scale; back on the first, it stands as it did.
TEST_F(ScaledLayoutTest, FollowsTheWindowToAMonitorOfAnotherDpi) {
    const unsigned first = static_cast<unsigned>(screenDpi());
    std::vector<unsigned> moves;
    for (unsigned dpi : {96u, 144u, 192u})
        if (dpi != first) moves.push_back(dpi);
    moves.push_back(first);
    for (unsigned dpi : moves) {
        RECT suggested = windowPlace(dpi);
        send(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        settle();
        expectScaledLayout(dpi);
    }
}

}  // namespace scaling_tests
