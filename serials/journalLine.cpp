#include "serials/journalLine.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "serials/serialTexts.h"

namespace serials {

namespace {

std::string csvField(std::string_view value) {
    std::string field;
    // A spreadsheet reads these first characters as the start of a formula.
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) field = "'";
    field += value;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csvRecord(std::initializer_list<std::string_view> fields) {
    std::string line;
    const char* separator = "";
    for (std::string_view f : fields) {
        line += separator;
        line += csvField(f);
        separator = ",";
    }
    return line + "\r\n";
}

}  // namespace

std::string journalTimeText(const JournalTime& t) {
    const int offset = std::abs(t.utcOffsetMinutes);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string journalFileName(const JournalTime& t) {
    char name[20];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.csv", t.year, t.month, t.day);
    return name;
}

std::string journalFileStart() {
    const auto& h = journal_texts::header;
    return "\xEF\xBB\xBF" + csvRecord({h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]});
}

std::string journalLine(const JournalEntry& e) {
    return csvRecord({journalTimeText(e.time), e.station, e.list, e.serial, e.result, e.before, e.readBack, e.note});
}

const char* journalResult(const WriteResult& r) {
    namespace w = journal_texts;
    switch (r.outcome) {
    case WriteOutcome::NotASerial: return nullptr;
    case WriteOutcome::ListUnusable:
        return r.failure == ListFailure::Busy ? w::listBusy : r.failure == ListFailure::InUse ? w::inUse : w::listUnusable;
    case WriteOutcome::Burned: return w::burned;
    case WriteOutcome::MarkFailed: return r.failure == ListFailure::Uncertain ? w::markUncertain : w::markFailed;
    case WriteOutcome::PhoneRefused: return w::phoneRefused;
    case WriteOutcome::RefusedMarked: return w::refusedMarked;
    case WriteOutcome::RefusedUncertain: return w::refusedUncertain;
    case WriteOutcome::Written:
    case WriteOutcome::WrittenUnchecked: break;
    }
    if (r.readBack == ReadBack::Differs) return w::readBackDiffers;
    if (r.readBack == ReadBack::Unreadable) return w::readBackFailed;
    if (r.outcome == WriteOutcome::WrittenUnchecked) return w::noList;
    return r.listed ? w::written : w::notListed;
}

}  // namespace serials
