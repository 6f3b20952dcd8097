#include <windows.h>
#include <commdlg.h>

#include <utility>
#include <vector>

#include "app/appTitle.h"
#include "app/dialogs.h"
#include "view/consoleTexts.h"

std::wstring applicationTitle() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) return applicationTitle(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
}

// Owned by the console: it is disabled while a box is up and active again when the box closes.
// A message box stands in the middle of the screen whoever owns it.
void SystemDialogs::showMessage(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), applicationTitle().c_str(), MB_OK | MB_APPLMODAL);
}

void SystemDialogs::showError(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), applicationTitle().c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

namespace {

// The dialog's file types, each a caption and its patterns: "caption\0patterns\0...\0".
std::wstring workbookFilter() {
    using namespace console_texts;
    const std::pair<const wchar_t*, const wchar_t*> types[] = {
        {excelWorkbooks, L"*.xls;*.xlsx;*.xlsm"},
        // A production line may keep its serials in a database instead: an ODBC data source file.
        {odbcDataSources, L"*.dsn"},
        {allSupportedFiles, L"*.xls;*.xlsx;*.xlsm;*.dsn"},
        {allFiles, L"*.*"},
    };
    std::wstring filter;
    for (const auto& [caption, patterns] : types) {
        filter += caption;
        filter += L'\0';
        filter += patterns;
        filter += L'\0';
    }
    return filter;
}

}  // namespace

bool SystemDialogs::openWorkbook(HWND owner, std::wstring& fileName) {
    std::vector<wchar_t> buffer(32768, L'\0');
    fileName.copy(buffer.data(), buffer.size() - 1);
    static const std::wstring filter = workbookFilter();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    // A typed name must name a file that is there: the list is read from it at once.
    ofn.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return false;
    fileName = buffer.data();
    return true;
}

bool SystemDialogs::saveEventLog(HWND owner, std::wstring& fileName) {
    std::vector<wchar_t> buffer(32768, L'\0');
    fileName.copy(buffer.data(), buffer.size() - 1);
    static const wchar_t filter[] = L"文本文件 (UTF-8)\0*.txt;*.log\0";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return false;
    fileName = buffer.data();
    return true;
}
