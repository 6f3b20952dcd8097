// What the event log costs a library call, in one process: a call made plainly; the same call
// traced as the console traces it (the clock read twice, the line built from its arguments,
// stamped, written to the run's file and flushed, handed to a watcher as the window's is);
// the same traced into memory only; and the peer, the write and flush of a line as long to a
// file alone, which no log that survives a crash can do without.
//
//     bench_trace FOLDER    prints the costs per call and their ratios with the goals
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "trace/callLine.h"
#include "trace/eventLog.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Calls = 100000;
constexpr int Runs = 7;

// The library's side: a call that does next to nothing, so that what is measured is the trace.
volatile int32_t phoneState = 0;
__attribute__((noinline)) int32_t startDial(int32_t zero, const char* digits) {
    phoneState = phoneState + zero + digits[0];
    return 0;
}

const char digits[] = "13800138000";

double medianMicroseconds(const std::function<void()>& calls) {
    std::vector<double> runs;
    for (int run = 0; run < Runs; ++run) {
        const auto start = Steady::now();
        calls();
        runs.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count() / Calls);
    }
    std::sort(runs.begin(), runs.end());
    return runs[Runs / 2];
}

// As the traced port does it.
void tracedCalls(trace::EventLog& log) {
    for (int i = 0; i < Calls; ++i) {
        const auto at = trace::Clock::now();
        const auto start = Steady::now();
        const int32_t result = startDial(0, digits);
        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        log.add(trace::callLine("StartDial", {trace::CallArg::integer(0), trace::CallArg::text(digits)}, result, ms, 936),
                at);
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const auto logPath = folder / "trace-bench.log";
    const auto peerPath = folder / "trace-bench-peer.log";

    const double plain = medianMicroseconds([] {
        for (int i = 0; i < Calls; ++i) startDial(0, digits);
    });
    double toFile = 0;
    {
        std::filesystem::remove(logPath);
        trace::EventLog log(logPath);
        std::size_t watched = 0;
        auto subscription = log.watch([&](const std::string& line) { watched += line.size(); });
        toFile = medianMicroseconds([&] { tracedCalls(log); });
    }
    double inMemory = 0;
    {
        trace::EventLog log;
        inMemory = medianMicroseconds([&] { tracedCalls(log); });
    }
    // The peer: a line as long as the traced one, written and flushed.
    const std::string line = "09:30:05.117 " +
                             trace::callLine("StartDial", {trace::CallArg::integer(0), trace::CallArg::text(digits)}, 0,
                                             0.0, 936) +
                             "\n";
    double peer = 0;
    {
        std::filesystem::remove(peerPath);
#ifdef _WIN32
        const std::unique_ptr<std::FILE, FileCloser> file(_wfopen(peerPath.c_str(), L"ab"));
#else
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(peerPath.c_str(), "ab"));
#endif
        if (!file) return 2;
        peer = medianMicroseconds([&] {
            for (int i = 0; i < Calls; ++i) {
                std::fwrite(line.data(), 1, line.size(), file.get());
                std::fflush(file.get());
            }
        });
    }
    std::filesystem::remove(logPath);
    std::filesystem::remove(peerPath);

    const double traceCost = toFile - plain;
    const double ratio = traceCost / peer;
    const double formatting = inMemory - plain;
    std::printf("Event log: the cost of tracing one library call (median of %d runs of %d calls)\n", Runs, Calls);
    std::printf("  plain call                              %8.3f us\n", plain);
    std::printf("  traced, to the file flushed per line    %8.3f us  (tracing adds %.3f us)\n", toFile, traceCost);
    std::printf("  traced, in memory only                  %8.3f us  (line built and stamped: %.3f us)\n", inMemory,
                formatting);
    std::printf("  peer: write and flush of the line alone %8.3f us\n", peer);
    std::printf("  tracing / write and flush alone  %6.2f   goal <= 2.0  %s\n", ratio, ratio <= 2.0 ? "ok" : "MISSED");
    const double share = formatting / traceCost;
    std::printf("  building the line / all tracing  %6.2f   (the rest is the file's write and flush)\n", share);
    return 0;
}
