#include "provisioning/stationJournal.h"

#include "database/stationName.h"
#include "provisioning/journalFile.h"
#include "serials/serialTexts.h"

StationJournal::StationJournal(std::string folder) : folder_(std::move(folder)), station_(serials::stationName()) {}

std::string StationJournal::record(const serials::WriteResult& result, std::string_view serial, std::string_view list,
                                   std::string_view note) {
    const char* word = serials::journalResult(result);
    if (!word) return {};
    serials::JournalEntry entry{journal_file::now(), station_,   std::string(list),
                                std::string(serial),  word,       result.before.value_or(""),
                                result.after.value_or(""), std::string(note)};
    const std::string path = journal_file::pathOf(folder_, serials::journalFileName(entry.time));
    try {
        if (folder_.empty()) throw journal_file::JournalFileError(serials::journal_texts::noFolder);
        journal_file::append(folder_, path, serials::journalFileStart(), serials::journalLine(entry));
        return {};
    } catch (const journal_file::JournalFileError& e) {
        if (failureTold_) return {};
        failureTold_ = true;
        return serials::journal_texts::unwritable(path, e.what());
    }
}
