// The station's journal: one line for every click on 设置序列号 that reached the list or the
// phone, in a file of the day (journalLine.h says what a line holds). A journal that cannot be
// written does not stop the line: the list guards against a serial in two phones. Its first
// failure in a session is told once.
#pragma once

#include <string>
#include <string_view>

#include "serials/journalLine.h"

class StationJournal {
public:
    explicit StationJournal(std::string folder);
    const std::string& Folder() const { return folder_; }

    // Appends the line of `result` (nothing for a result that reached neither list nor phone);
    // the line is on disk when this returns. Returns the failure to tell the operator: the
    // first of this session, else "".
    std::string record(const serials::WriteResult& result, std::string_view serial, std::string_view list,
                       std::string_view note);

private:
    std::string folder_;
    std::string station_;
    bool failureTold_ = false;
};
