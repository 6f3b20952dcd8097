// The console's own steps with serial numbers, in the event log, so that a provisioning click
// can be followed from the list picked to the outcome: the serial list seen through a
// decorator (every claim, mark and undo with its result), the list picked and the write's
// outcome. A data source file is named by its path only: what it holds (a connection string,
// a password) never reaches the log.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serials/serialList.h"
#include "serials/writeSerial.h"
#include "trace/eventLog.h"

namespace trace {

class TracedList final : public serials::SerialList {
public:
    TracedList(serials::SerialList& list, EventLog& log) : list_(list), log_(log) {}

    std::optional<std::string> nextFree() override;
    std::unique_ptr<serials::SerialClaim> claim(std::string_view serial) override;
    std::optional<std::size_t> freeCount() override { return list_.freeCount(); }

private:
    serials::SerialList& list_;
    EventLog& log_;
};

// "◆ list picked e:\testA.xls" (UTF-8 path).
void traceListPicked(EventLog& log, std::string_view path);
// "◆ write outcome Written", with the list's failure text where there is one.
void traceOutcome(EventLog& log, const serials::WriteResult& result);

}  // namespace trace
