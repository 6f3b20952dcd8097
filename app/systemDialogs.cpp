#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "app/appTitle.h"
#include "app/dialogs.h"

std::wstring applicationTitle() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) return applicationTitle(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
}

// No owner and task-modal: the box centres on the screen and still disables the thread's
// windows while it is up.
void SystemDialogs::showMessage(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), applicationTitle().c_str(), MB_OK | MB_TASKMODAL);
}

void SystemDialogs::showError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), applicationTitle().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool SystemDialogs::openWorkbook(HWND owner, std::wstring& fileName) {
    std::vector<wchar_t> buffer(32768, L'\0');
    fileName.copy(buffer.data(), buffer.size() - 1);
    // A production line may keep its serials in a database instead: an ODBC data source file.
    static const wchar_t filter[] = L"Excel文件\0*.xls;*.xlsx;*.xlsm\0ODBC 数据源文件\0*.dsn\0";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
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
