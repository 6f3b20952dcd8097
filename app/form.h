// TForm1: the console's one window. Its state lives in its controls, made and kept from the
// layout table (layout.h); what a click or a report does belongs to the part of the console it
// concerns (commands/, notifications/, provisioning/ and the shell here), registered by control in
// that table. The window knows controls, not features: this header includes none of them. It
// dispatches every message, and every handler runs under the general error report.
//
// The object owns its window: the window lives no longer than the object (destroying the
// object destroys the window), and a window closed first leaves the object without one.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/dialogs.h"
#include "app/eventLogWindow.h"
#include "app/layout.h"
#include "common/localTime.h"
#include "view/formView.h"

struct ConsoleParts;

class TForm1 final : public FormView {
public:
    using Clock = std::function<LocalTime()>;

    // `log`: the run's event log, which the window's seams feed and its log window shows.
    TForm1(Dialogs& dialogs, Clock clock, trace::EventLog& log);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window and its controls (FormCreate runs before this returns) and shows it.
    HWND Create(HINSTANCE instance, int showCommand);
    HWND Handle() const override { return handle_; }
    HWND Item(ControlId id) const;
    EventLogWindow& LogWindow() { return eventLog_; }
    // The message loop's keyboard navigation (Tab, arrow keys in groups): true when the message
    // was the window's and has been handled.
    bool HandleDialogMessage(MSG& msg);

    // The view the handlers work with.
    std::wstring Text(ControlId id) const override;
    void SetText(ControlId id, std::wstring_view text) override;
    int Tag(ControlId id) const override;
    void SetTag(ControlId id, int tag) override;
    bool Checked(ControlId id) const override;
    void Focus(ControlId id) override;
    void SetStatus(std::wstring_view text) override;
    void SetSerialPanel(SerialPanel panel, std::wstring_view text) override;
    void ShowMessage(const std::wstring& text) override;
    bool OpenWorkbook(std::wstring& fileName) override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs a handler; whatever it throws goes to the general error report.
    void Run(const std::function<void()>& handler);
    // A control's notification: the handler the layout table registers for it, if any.
    void OnCommand(int id, int code);
    // Runs a modal box the window owns; the window is active again afterwards, the focus
    // where it was.
    void Modal(const std::function<void()>& box);
    void RememberFocus();
    void RestoreFocus();

    Dialogs& dialogs_;
    HWND handle_ = nullptr;
    HWND focus_ = nullptr;                 // the control that had the focus when the window lost it
    ControlFonts fonts_;                   // outlive the controls: the window is destroyed first
    std::unique_ptr<ConsoleParts> parts_;  // the handlers and their non-visual state
    EventLogWindow eventLog_;
};
