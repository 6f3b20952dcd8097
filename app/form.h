// TForm1: the console's one window. Its state lives in its controls; its event handlers are
// its methods, defined beside the part of the console they belong to (commands/,
// notifications/, serials/). Every handler runs under the general error report.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "../commands/recordingName.h"
#include "../device/libraryText.h"
#include "../serials/chosenList.h"
#include "controlIds.h"
#include "dialogs.h"
#include "handles.h"

class TForm1 {
public:
    using Clock = std::function<LocalTime()>;

    TForm1(Dialogs& dialogs, Clock clock);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window and its controls (FormCreate runs before this returns) and shows it.
    HWND Create(HINSTANCE instance, int showCommand);
    HWND Handle() const { return handle_; }
    HWND Item(ControlId id) const;

    // Application shell
    void FormCreate();
    void FormCloseQuery();
    void Button1Click();

    // Switch commands
    void Button4Click();
    void Button18Click();
    void Button19Click();
    void Button5Click();
    void Button10Click();
    void Button11Click();
    void Button16Click();
    void Button17Click();

    // Hook control and dialling
    void CallLibraryFunction(const char* name);
    void Button2Click();
    void Button20Click();
    void Button3Click();

    // Flash, transfer and line settings
    void Button9Click();
    void Button15Click();
    void Button12Click();
    void Button13Click();
    void Button6Click();

    // Call recording
    void Button14Click();

    // Serial numbers
    void Button21Click();
    void Button8Click();
    void Button7Click();
    void LoadNextSerial();

    // Control state, as the handlers read and write it.
    int Tag(ControlId id) const;
    void SetTag(ControlId id, int tag);
    std::wstring Text(ControlId id) const;
    void SetText(ControlId id, std::wstring_view text);  // labels size themselves to it
    bool Checked(ControlId id) const;
    void ShowMessage(const std::wstring& text) { dialogs_.showMessage(text); }
    // The text in a library buffer, or nullopt after telling the operator why `what` cannot
    // be sent (too long, or not representable in the ANSI code page).
    std::optional<LibraryText> LibraryTextOrRefuse(std::wstring_view text, std::wstring_view what);

    static constexpr int ToggleOff = 0;
    static constexpr int ToggleOn = 100;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    bool HandlePhoneMessage(UINT msg, WPARAM wParam, LPARAM lParam);  // notifications/
    void BuildControls();                                             // layout.cpp
    void DockAreas();                                                 // layout.cpp
    void Run(void (TForm1::*handler)());
    void OnCommand(int id, int code, HWND control);
    LRESULT ColorStatic(HDC dc, HWND control);
    void ClampSpinEdit();

    // The phone's notifications (notifications/)
    void PhoneCaller(LPARAM lParam);
    void PhoneDigit(LPARAM lParam);
    void PhoneMute(LPARAM lParam);

    void Switch(ControlId button);  // commands/switches.cpp
    void ShowSwitchState(ControlId button, bool on);
    int DurationCode(ControlId firstRadio) const;

    Dialogs& dialogs_;
    Clock clock_;
    HWND handle_ = nullptr;
    unique_hfont formFont_, labelFont_, label19Font_;

    // The two non-visual parts: the workbook query and the file dialog's last file name.
    ChosenList qrySel;  // a workbook, or a database table when a .dsn is chosen
    std::wstring OpenD_FileName;
};

// UTF-8 <-> UTF-16 for texts that cross from the portable code into the window.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view text);
