// qrySel: the window's connection to the serial-number workbook. The engine takes a path, so
// the connection is the workbook's path; until the operator picks one it is the initial path.
#pragma once

#include <string>

class WorkbookQuery {
public:
    static constexpr const wchar_t* InitialPath = L"e:\\testA.xls";

    void Close() {}
    void SetConnection(std::wstring path) { path_ = std::move(path); }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_ = InitialPath;
};
