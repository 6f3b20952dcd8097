// The lock every console (and serialbook) takes on a workbook before it reads and marks it.
#pragma once

#include <memory>
#include <string>

namespace serials {

// An exclusive lock on a workbook that every console (and serialbook) respects, held from
// construction to destruction. Throws WorkbookError when another holder has it; never waits.
class WorkbookLock {
public:
    explicit WorkbookLock(const std::string& workbookPath);
    ~WorkbookLock();
    WorkbookLock(const WorkbookLock&) = delete;
    WorkbookLock& operator=(const WorkbookLock&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace serials
