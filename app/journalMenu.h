// The system menu's item that opens the folder of the station's journal.
#pragma once

#include <windows.h>

void addJournalMenuItem(HWND window);
// Whether a WM_SYSCOMMAND's wParam is that item.
bool isJournalMenuItem(WPARAM command);
