#include "app/journalMenu.h"

#include "view/consoleTexts.h"

namespace {
// System commands of the application's own are below 0xF000, in steps of 16.
constexpr UINT_PTR OpenJournalFolderCommand = 0x0A40;
}  // namespace

void addJournalMenuItem(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, OpenJournalFolderCommand, console_texts::openJournalFolder);
}

bool isJournalMenuItem(WPARAM command) { return (command & 0xFFF0) == OpenJournalFolderCommand; }
