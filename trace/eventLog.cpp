#include "trace/eventLog.h"

namespace trace {

EventLog::EventLog(std::filesystem::path path) : path_(std::move(path)) {
#ifdef _WIN32
    file_.reset(_wfopen(path_.c_str(), L"ab"));
#else
    file_.reset(std::fopen(path_.c_str(), "ab"));
#endif
}

void EventLog::add(std::string_view event, Clock::time_point at) {
    std::string line = timeOfDay(at);
    line.reserve(line.size() + event.size() + 2);
    line += ' ';
    line += event;
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (file_) {
        // One write and one flush a line: the line is in the file before the call goes on.
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_.get());
        std::fflush(file_.get());
        line.pop_back();
    }
    for (const Watcher& watcher : watchers_) watcher(line);
    lines_.push_back(std::move(line));
    if (lines_.size() > MaxLines) lines_.pop_front();
}

std::vector<std::string> EventLog::lines() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

void EventLog::clear() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    lines_.clear();
}

EventLog::Subscription EventLog::watch(Watcher watcher) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    watchers_.push_back(std::move(watcher));
    return Subscription(this, std::prev(watchers_.end()));
}

EventLog::Subscription& EventLog::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        end();
        log_ = other.log_;
        at_ = other.at_;
        other.log_ = nullptr;
    }
    return *this;
}

void EventLog::Subscription::end() {
    if (!log_) return;
    const std::lock_guard<std::recursive_mutex> lock(log_->mutex_);
    log_->watchers_.erase(at_);
    log_ = nullptr;
}

}  // namespace trace
