// The window as the operator first sees it: every control where the layout puts it, with its
// caption and state, and the window's own frame, fonts, keyboard order and resizing.
#include "tests/window/harness.h"

#include <commctrl.h>

#include "app/layout.h"

namespace {

// GetWindowRect gives screen coordinates, while the layout counts from the parent's client area.
// Passing the rectangle as two points converts both corners at once.
RECT placeInParent(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The structure starts zeroed, so a control without a font gives height 0 and an empty face name,
// which the comparisons then reject.
LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

std::wstring className(HWND control) {
    wchar_t name[64]{};
    GetClassNameW(control, name, 64);
    return name;
}

// Without the phone, so that no report changes the window after it is built.
class LayoutTest : public WindowTest {
protected:
    // Set in the constructor because SetUp reads it: the base then unplugs the phone before the
    // window exists and skips the wait for the connection.
    LayoutTest() { phonePluggedIn = false; }
};

TEST_F(LayoutTest, EveryControlStandsWhereTheLayoutPutsIt) {
    for (const ControlEntry& c : layoutTable()) {
        SCOPED_TRACE(c.name);
        HWND control = form->Item(c.id);
        ASSERT_TRUE(control);
        const HWND parent = c.parent == NoControl ? form->Handle() : form->Item(c.parent);
        EXPECT_EQ(GetParent(control), parent);
        EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE);
        const RECT r = placeInParent(control);
        if (c.dock == Dock::None) {
            EXPECT_EQ(r.left, c.x);
            EXPECT_EQ(r.top, c.y);
        }
        if (c.kind != ControlKind::Label && c.dock == Dock::None) {
            EXPECT_EQ(r.right - r.left +
                          (c.id == SpinEdit1 ? placeInParent(form->Item(SpinEdit1Buttons)).right - r.right : 0),
                      c.width);
            EXPECT_EQ(r.bottom - r.top, c.height);
        }
        if (c.kind != ControlKind::SpinEdit) {
            EXPECT_EQ(text(c.id), c.caption);
        }
        if (c.kind == ControlKind::Toggle) {
            EXPECT_EQ(tag(c.id), TForm1::ToggleOff);
        }
        // No caption carries a keyboard accelerator.
        EXPECT_EQ(std::wstring(c.caption).find(L'&'), std::wstring::npos);
    }
}

TEST_F(LayoutTest, WindowFrameFontsAndColours) {
    HWND window = form->Handle();
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 905);
    EXPECT_EQ(outer.bottom - outer.top, 508);
    EXPECT_EQ(outer.left, 203);
    EXPECT_EQ(outer.top, 166);
    wchar_t caption[64]{};
    GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"Pelzan Brasklet");
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME);
    // A class background may be a system colour index plus one instead of a brush handle, and that
    // is the form expected here.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

    const LOGFONTW formFont = fontOf(form->Item(Button1));
    // A negative height is the character height in pixels, without the internal leading; a
    // positive one would mean the cell height.
    EXPECT_EQ(formFont.lfHeight, -13);
    EXPECT_EQ(formFont.lfCharSet, GB2312_CHARSET);
    EXPECT_STREQ(formFont.lfFaceName, L"宋体");
    for (ControlId label : {Label1, Label8, Label17, Label19}) {
        const LOGFONTW font = fontOf(form->Item(label));
        // Label19 shares the bold face but keeps the larger size of the form's font.
        EXPECT_EQ(font.lfHeight, label == Label19 ? -13 : -12);
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
        EXPECT_STREQ(font.lfFaceName, L"宋体");
        HDC dc = GetDC(form->Item(label));
        // A static control asks its parent for colours with this message when it paints. Sending
        // it by hand makes the form set its text colour on this device context, where it can be
        // read back without any painting.
        SendMessageW(form->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(form->Item(label)));
        EXPECT_EQ(GetTextColor(dc), RGB(0, 128, 128));
        ReleaseDC(form->Item(label), dc);
    }
}

TEST_F(LayoutTest, LabelsSizeThemselvesToTheirText) {
    RECT shortLabel = placeInParent(form->Item(Label6));
    // The new text is longer, so the label must grow to the right while its left edge stays at
    // 328.
    form->SetText(Label6, L"当前话机状态：挂机");
    RECT longLabel = placeInParent(form->Item(Label6));
    EXPECT_GT(longLabel.right - longLabel.left, shortLabel.right - shortLabel.left);
    EXPECT_EQ(longLabel.left, 328);
    EXPECT_GT(longLabel.bottom - longLabel.top, 0);
}

TEST_F(LayoutTest, FieldsAtStart) {
    EXPECT_TRUE(GetWindowLongPtrW(form->Item(Edit5), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongPtrW(form->Item(Edit4), GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(SendMessageW(form->Item(Edit3), EM_GETLIMITTEXT, 0, 0), 3);
    int low = -1, high = -1;
    SendMessageW(form->Item(SpinEdit1Buttons), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(text(SpinEdit1), L"0");
    HWND combo = form->Item(ComboBox1);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0), 1);
    EXPECT_TRUE(form->Checked(rb0));
    EXPECT_TRUE(form->Checked(rb00));
    for (ControlId rb : {rb1, rb2, rb3, rb4, rb11, rb22, rb33, rb44}) EXPECT_FALSE(form->Checked(rb));
    // The connection's panel, 50 wide, then the serials left and the serials written, all empty.
    HWND status = form->Item(StatusBar1);
    EXPECT_EQ(SendMessageW(status, SB_GETPARTS, 0, 0), 3);
    int right[3] = {};
    SendMessageW(status, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(right));
    EXPECT_EQ(std::vector<int>(std::begin(right), std::end(right)), (std::vector<int>{50, 270, 420}));
    for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(SendMessageW(status, SB_GETTEXTLENGTHW, panel, 0), 0);
}

TEST_F(LayoutTest, TypingIntoThePathFieldChangesNothing) {
    SetFocus(form->Item(Edit5));
    // Sent straight to the control, so the read-only style alone has to turn the character away.
    SendMessageW(form->Item(Edit5), WM_CHAR, L'x', 0);
    EXPECT_EQ(text(Edit5), L"");
}

TEST_F(LayoutTest, ResizingKeepsTheTopGroupAndTheStatusBarInPlace) {
    // 1000 by 600 is the outer size. The client area is smaller by the frame, so the edges below
    // are compared with the measured client rectangle.
    SetWindowPos(form->Handle(), nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
    settle();
    RECT client{};
    GetClientRect(form->Handle(), &client);
    const RECT top = placeInParent(form->Item(GroupBox4));
    const RECT commands = placeInParent(form->Item(GroupBox1));
    const RECT status = placeInParent(form->Item(StatusBar1));
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.bottom - top.top, 73);
    EXPECT_EQ(top.right, client.right);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.bottom - status.top, 19);
    // The three areas must join without a gap: the top group ends at 73, the commands fill the
    // height from there to the status bar, and the bar keeps its 19 pixels at the bottom.
    EXPECT_EQ(commands.top, 73);
    EXPECT_EQ(commands.bottom, status.top);
    EXPECT_EQ(placeInParent(form->Item(Button6)).left, 534);
}

TEST_F(LayoutTest, TabVisitsTheControlsInTheirKeyboardOrder) {
    // Begins and ends with Button1, so the round trip back to the start is checked as well. rb3
    // stands for its whole group because it is clicked below; rb00 is the button checked at the
    // start in the other group.
    const std::vector<ControlId> expected = {
        Button1,  Button2, Button4,  Button3,  Button5,  Button6,  Button8,   Button9,   rb3,      Button10, Button11,
        Button12, rb00,    Button13, Edit3,    Button14, Button15, Button16,  Button17,  Button18, Button19, Button20,
        Edit2,    Button7, Edit5,    Button21, Memo1,    Edit6,    ComboBox1, SpinEdit1, Edit4,    Button1};
    // Within a radio group only the checked button is a stop.
    click(rb3);
    HWND at = form->Item(Button1);
    for (std::size_t i = 1; i < expected.size(); ++i) {
        // Each search starts from the window found before, not from the expected one, so a wrong
        // stop shifts those after it. The first reported mismatch is the one to look at.
        at = GetNextDlgTabItem(form->Handle(), at, FALSE);
        ASSERT_TRUE(at);
        int id = GetDlgCtrlID(at);
        // The combo box's own edit field stands for the combo box.
        if (className(at) == L"Edit" && GetDlgCtrlID(GetParent(at)) == ComboBox1) id = ComboBox1;
        EXPECT_EQ(id, expected[i]) << "stop " << i;
    }
}

TEST_F(LayoutTest, TabAndShiftTabLeaveTheMemo) {
    struct Case {
        bool shift;
        ControlId next;
    } cases[] = {{false, Edit6}, {true, Button21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift ? "Shift+Tab" : "Tab");
        SetFocus(form->Item(Memo1));
        // pressTab posts to whatever has the focus, so without this the keys could land in another
        // control.
        ASSERT_EQ(GetFocus(), form->Item(Memo1));
        pressTab(c.shift);
        EXPECT_EQ(GetFocus(), form->Item(c.next));
        // The memo must stay empty: Tab moves on and is not typed into it.
        EXPECT_EQ(text(Memo1), L"");
    }
    // Enter still breaks lines in it.
    SetFocus(form->Item(Memo1));
    // Posted, not sent, so that the message loop translates the key press into the character that
    // breaks the line.
    PostMessageW(form->Item(Memo1), WM_KEYDOWN, VK_RETURN, 1);
    settle();
    EXPECT_EQ(GetFocus(), form->Item(Memo1));
    EXPECT_EQ(text(Memo1), L"\r\n");
}

}  // namespace
