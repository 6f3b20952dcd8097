// The engineer's event log: one line an event, stamped with the local time to the millisecond,
// kept in memory (the last MaxLines lines, for the log's window), written to the run's log file
// as UTF-8 and flushed line by line (so a crash or a killed console leaves its trace), and
// handed to whoever watches (the window). Lines come from the seams only: the phone port, the
// window's message dispatch and the serial list.
#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "trace/timeStamp.h"

namespace trace {

class EventLog {
public:
    static constexpr std::size_t MaxLines = 10000;
    using Watcher = std::function<void(const std::string& line)>;

    // Lines in memory only.
    EventLog() = default;
    // Lines also appended to the file at `path` (made if missing); a file that cannot be
    // opened leaves the log in memory: tracing never stops the console.
    explicit EventLog(std::filesystem::path path);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Adds "HH:MM:SS.mmm event", stamped `at` (when the event began).
    void add(std::string_view event, Clock::time_point at = Clock::now());
    std::vector<std::string> lines() const;
    // Forgets the lines in memory; the file keeps them.
    void clear();
    const std::filesystem::path& path() const { return path_; }

    // A watcher is called with each new line, on the thread that adds it, until its
    // subscription ends.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { end(); }
        void end();

    private:
        friend class EventLog;
        Subscription(EventLog* log, std::list<Watcher>::iterator at) : log_(log), at_(at) {}
        EventLog* log_ = nullptr;
        std::list<Watcher>::iterator at_;
    };
    [[nodiscard]] Subscription watch(Watcher watcher);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    mutable std::recursive_mutex mutex_;
    std::deque<std::string> lines_;
    std::filesystem::path path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::list<Watcher> watchers_;
};

}  // namespace trace
