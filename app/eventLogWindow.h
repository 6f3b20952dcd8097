// The event log's window, "事件记录": the trace, newest at the bottom, following new lines
// unless the engineer has scrolled up, with 清除 (forget the lines shown; the file keeps them),
// 复制 (the selected lines, or all, to the clipboard) and 保存… (UTF-8 text). It keeps the last
// EventLog::MaxLines lines. Opened from the console window's system menu and with Ctrl+L, on
// either window; closing it only hides it. It is a window of its own beside the console, so
// the console's layout and keyboard order stay as they are.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "common/handles.h"
#include "trace/eventLog.h"

class EventLogWindow {
public:
    EventLogWindow(trace::EventLog& log, Dialogs& dialogs) : log_(log), dialogs_(dialogs) {}
    ~EventLogWindow();
    EventLogWindow(const EventLogWindow&) = delete;
    EventLogWindow& operator=(const EventLogWindow&) = delete;

    // Adds the item to `console`'s system menu; the window itself is made when first shown.
    void attach(HWND console);
    // WM_SYSCOMMAND of the console: whether it is the menu item's.
    static bool isMenuCommand(WPARAM command);
    void show();
    // The message loop's part: Ctrl+L on either window shows this one, and Tab moves within it.
    // True when the message has been handled.
    bool translate(MSG& msg);
    HWND handle() const { return window_.get(); }
    HWND lines() const { return list_; }
    HWND button(int which) const;  // 0 清除, 1 复制, 2 保存…
    // New lines wait for the window's next turn at its messages and go into the list together,
    // so tracing never waits on the list box. This puts the waiting ones in now.
    void flush();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void create();
    void layout();
    void queue(const std::string& line);
    void clear();
    void copy();
    void save();
    std::wstring text(bool selectedOnly);  // lines joined with CR LF

    trace::EventLog& log_;
    Dialogs& dialogs_;
    HWND console_ = nullptr;
    unique_hfont font_;   // outlives the window that uses it
    unique_hwnd window_;
    HWND list_ = nullptr;
    HWND buttons_[3]{};
    std::wstring saveName_;
    std::mutex pendingMutex_;
    std::vector<std::wstring> pending_;
    bool flushPosted_ = false;
    trace::EventLog::Subscription subscription_;
};
