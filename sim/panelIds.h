// The phone panel's window and control IDs, for tests that drive it from this or another
// process: FindWindowW(PanelClass, nullptr) finds it (also while hidden), GetDlgItem(panel, id)
// its controls; BM_CLICK clicks a button, WM_SETTEXT fills the caller field, WM_GETTEXT reads.
#pragma once

namespace sim::panel_id {

inline constexpr wchar_t PanelClass[] = L"BraskletPhonePanel";
inline constexpr wchar_t PanelTitle[] = L"Phone";

// Static: "On hook", "Off hook", "Off hook, dial tone", "Ringing", "Ringing (silent)", with
// ", on hold", ", muted" appended and "Unplugged; " put in front as they apply.
inline constexpr int Headline = 1001;
// Read-only multi-line edit: the key=value lines of SimState, separated by CR LF, texts in the
// ANSI code page.
inline constexpr int State = 1002;

inline constexpr int Caller = 1010;  // edit: the number that rings (empty: no number, lParam 0)
inline constexpr int Ring = 1011;    // button "Ring"

// Keypad: '0'..'9' are 1020..1029, '*' is 1030, '#' is 1031. Each reports phone_message::Digit.
inline constexpr int keyId(char key) { return key == '*' ? 1030 : key == '#' ? 1031 : 1020 + (key - '0'); }

inline constexpr int Hook = 1040;   // toggle "Lift handset" / "Replace handset"
inline constexpr int Mute = 1041;   // "Mute": toggles mute
inline constexpr int Cable = 1042;  // toggle "Unplug" / "Plug in"

// The serial memory (SimSetSerialMemory): an edit of the bytes a serial keeps (empty: all of it)
// and a check box "Serial read fails".
inline constexpr int SerialKeep = 1050;
inline constexpr int SerialReadFails = 1051;

}  // namespace sim::panel_id
