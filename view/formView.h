// The window as the handlers of commands/, notifications/ and provisioning/ see it: the state of its
// controls (texts, tags, checked radios), the focus, the status bar and its modal boxes.
// TForm1 (app/form.h) is the one window behind it; the handlers never include it. view/ uses
// device/ (texts for the library) and common/ only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "view/controlIds.h"

class FormView {
public:
    // A toggle button keeps its state in its Tag: off until its first click (or the phone's
    // report) turns it on. 0 for off and 100 for on is the toggle buttons' Tag convention; the
    // handlers only ask whether a tag is ToggleOff, so 100 matters to whoever reads a tag from
    // outside (the tests).
    static constexpr int ToggleOff = 0;
    static constexpr int ToggleOn = 100;

    virtual ~FormView() = default;

    virtual HWND Handle() const = 0;  // the window the library reports to
    virtual std::wstring Text(ControlId id) const = 0;
    virtual void SetText(ControlId id, std::wstring_view text) = 0;  // labels size themselves to it
    virtual int Tag(ControlId id) const = 0;
    virtual void SetTag(ControlId id, int tag) = 0;
    virtual bool Checked(ControlId id) const = 0;
    virtual void Focus(ControlId id) = 0;
    virtual void SetStatus(std::wstring_view text) = 0;
    // The status bar's other panels: the serials the list has left, and those this session wrote.
    enum class SerialPanel { Left = 1, Written = 2 };
    virtual void SetSerialPanel(SerialPanel panel, std::wstring_view text) = 0;

    // A fixed text, one OK button, no icon, the application's title.
    virtual void ShowMessage(const std::wstring& text) = 0;
    // The workbook file dialog (OpenD); `fileName` is kept across calls and changed only when
    // the operator picks a file. Returns whether a file was picked.
    virtual bool OpenWorkbook(std::wstring& fileName) = 0;
};
