#include "trace/timeStamp.h"

#include <cstdio>
#include <ctime>

namespace trace {
namespace {

std::tm localParts(Clock::time_point at) {
    const std::time_t seconds = Clock::to_time_t(at);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return parts;
}

}  // namespace

std::string timeOfDay(Clock::time_point at) {
    // to_time_t may round; the seconds come from the same floor as the milliseconds.
    const auto sinceEpoch = at.time_since_epoch();
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - wholeSeconds).count());
    // The local time of the second is worked out once a second: most lines share theirs.
    thread_local long long cachedSecond = -1;
    thread_local char hms[12];
    if (wholeSeconds.count() != cachedSecond) {
        const std::tm t = localParts(Clock::time_point(std::chrono::duration_cast<Clock::duration>(wholeSeconds)));
        std::snprintf(hms, sizeof hms, "%02d:%02d:%02d.", t.tm_hour, t.tm_min, t.tm_sec);
        cachedSecond = wholeSeconds.count();
    }
    std::string shown(hms, 9);
    shown += static_cast<char>('0' + ms / 100);
    shown += static_cast<char>('0' + ms / 10 % 10);
    shown += static_cast<char>('0' + ms % 10);
    return shown;
}

std::string fileStamp(Clock::time_point at) {
    const std::tm t = localParts(at);
    char shown[24];
    std::snprintf(shown, sizeof shown, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return shown;
}

}  // namespace trace
