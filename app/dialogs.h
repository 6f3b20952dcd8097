// The window's modal boxes behind a small interface, so that in-process tests can answer
// them; the console itself uses the system's boxes (systemDialogs.cpp).
#pragma once

#include <windows.h>

#include <string>

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A fixed text, one OK button, no icon, centred on the screen, the application's title;
    // `owner` is disabled while it is up and active again when it closes.
    virtual void showMessage(HWND owner, const std::wstring& text) = 0;
    // The general error report: the error's text, an error icon, one OK button.
    virtual void showError(HWND owner, const std::wstring& text) = 0;
    // The workbook file dialog; `fileName` is the dialog's file name, kept across calls
    // (changed only when the operator picks a file). Returns whether a file was picked.
    virtual bool openWorkbook(HWND owner, std::wstring& fileName) = 0;
    // The event log's save dialog; `fileName` as above. Returns whether a file was chosen.
    virtual bool saveEventLog(HWND owner, std::wstring& fileName) = 0;
};

// The system's message boxes and open-file dialog.
class SystemDialogs final : public Dialogs {
public:
    void showMessage(HWND owner, const std::wstring& text) override;
    void showError(HWND owner, const std::wstring& text) override;
    bool openWorkbook(HWND owner, std::wstring& fileName) override;
    bool saveEventLog(HWND owner, std::wstring& fileName) override;
};

// The application's title, from the program file's name.
std::wstring applicationTitle();
