// The words of the event log, in one place: what stands between the decoded values of a line.
// The log is read by engineers beside the library's own documentation, so it keeps the
// library's names and plain technical English.
#pragma once

namespace trace::texts {

inline constexpr const char* call = "\xE2\x86\x92 ";     // "→ ": the console calls the library
inline constexpr const char* message = "\xE2\x86\x90 ";  // "← ": a message reaches the window
inline constexpr const char* change = "  \xE2\x94\x94 ";  // "  └ ": what a message changed
inline constexpr const char* milestone = "\xE2\x97\x86 ";  // "◆ ": the console's own steps

inline constexpr const char* nullText = "NULL";
inline constexpr const char* sleep = "Sleep";
inline constexpr const char* byName = " by name";
inline constexpr const char* called = "called";
inline constexpr const char* libraryNotFound = "usbdll.dll not found";
inline constexpr const char* functionNotFound = "function not found";
inline constexpr const char* unreadable = "unreadable";
inline constexpr const char* bytesMore = " more bytes";  // after a text cut for the log
inline constexpr const char* on = "on";
inline constexpr const char* off = "off";
inline constexpr const char* status = "status bar";
inline constexpr const char* outBuffer = "buffer";

// Milestones of the serial numbers
inline constexpr const char* listPicked = "list picked";
inline constexpr const char* claimed = "serial claimed";
inline constexpr const char* claimRefused = "claim refused";
inline constexpr const char* marked = "marked burned";
inline constexpr const char* markFailed = "mark failed";
inline constexpr const char* undone = "mark undone";
inline constexpr const char* undoFailed = "undo failed";
inline constexpr const char* nextFree = "next free serial";
inline constexpr const char* nextFreeFailed = "next free serial failed";
inline constexpr const char* noneFree = "no free serial";
inline constexpr const char* outcome = "write outcome";

}  // namespace trace::texts
