// The station journal's lines: what one click on 设置序列号 did, as a CSV record that a
// spreadsheet opens as it is. Fields are quoted as RFC 4180 says (a field holding a comma, a
// quote or a line break goes in quotes, its quotes doubled); a field that a spreadsheet would take
// for a formula (one that begins with =, +, -, @, a tab or a carriage return) gets a leading ',
// so a hostile serial stays a text. Lines end in CR LF. Portable; the file is the platform's.
#pragma once

#include <string>
#include <string_view>

#include "serials/writeSerial.h"

namespace serials {

// A local time to the millisecond, with its offset from UTC.
struct JournalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;
};

struct JournalEntry {
    JournalTime time;
    std::string station;  // the computer's name
    std::string list;     // the list's full path; empty with no list
    std::string serial;
    std::string result;   // a word of journal_texts
    std::string before;   // what the phone held before the write
    std::string readBack; // what it held after
    std::string note;     // the text the operator was shown
};

// 2027-01-05T09:30:05.117+08:00
std::string journalTimeText(const JournalTime& time);
// The day's file: 2027-01-05.csv
std::string journalFileName(const JournalTime& time);
// The byte-order mark and the header row, which open a new file.
std::string journalFileStart();
std::string journalLine(const JournalEntry& entry);

// The 结果 word of a write; nullptr for one that reached neither the list nor the phone
// (NotASerial), which has no line.
const char* journalResult(const WriteResult& result);

}  // namespace serials
