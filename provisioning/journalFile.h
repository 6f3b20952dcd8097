// The platform's side of the station journal: the local time, the folder the journal lives in,
// and one line appended to a day's file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "serials/journalLine.h"

namespace journal_file {

// A journal that cannot be written; what() is the cause, worded to follow the file's name.
class JournalFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

serials::JournalTime now();

// Where the station keeps its journal: the user's local application data, Brasklet\journal
// (UTF-8). Empty where the system names no such folder.
std::string defaultFolder();

// Makes each missing level of `folder`. Throws JournalFileError.
void makeFolder(const std::string& folder);

// `folder` and `name` joined as the platform joins them.
std::string pathOf(const std::string& folder, const std::string& name);

// Appends `line` to the file at `path`, in `folder`, making the folder and the file as needed; a
// new file starts with `start`. Other consoles' lines wait their turn: a line is never split by
// another. The line is on disk when this returns. Throws JournalFileError.
void append(const std::string& folder, const std::string& path, std::string_view start, std::string_view line);

}  // namespace journal_file
