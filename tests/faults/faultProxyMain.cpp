// The fault proxy as a program of its own, for the fault campaign: faults at random until it is
// told to stop (SIGTERM or SIGINT), then its counts on standard output, one "name value" a line.
//
//     fault_proxy SERVER_PORT PORT_FILE SEED CUT LOSE LOSE_COMMIT DELAY_MS FAULT_LOG
//
// The port it listens on is written to PORT_FILE once it listens; each fault is a line of
// FAULT_LOG: the time (Unix ms) and what it was.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "tests/faults/faultProxy.h"

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: fault_proxy SERVER_PORT PORT_FILE SEED CUT LOSE LOSE_COMMIT DELAY_MS FAULT_LOG\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // for every thread: only sigwait takes them

    faults::Chaos chaos;
    chaos.seed = static_cast<unsigned>(std::stoul(argv[3]));
    chaos.cutBeforeMessage = std::stod(argv[4]);
    chaos.loseReply = std::stod(argv[5]);
    chaos.loseCommitReply = std::stod(argv[6]);
    chaos.connectDelayMs = std::stoi(argv[7]);
    std::ofstream log(argv[8], std::ios::app);
    std::mutex logged;
    faults::FaultProxy proxy(std::stoi(argv[1]), chaos);
    proxy.onFault([&](const std::string& what) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::lock_guard lock(logged);
        log << ms << ' ' << what << std::endl;
    });
    {
        const std::string temp = std::string(argv[2]) + ".tmp";
        std::ofstream(temp) << proxy.port() << '\n';
        std::rename(temp.c_str(), argv[2]);
    }
    int signal = 0;
    sigwait(&stop, &signal);
    const faults::Counts c = proxy.counts();
    std::printf("connections %ld\ncuts %ld\nlost_replies %ld\nlost_commit_replies %ld\ndelayed %ld\n", c.connections,
                c.cuts, c.lostReplies, c.lostCommitReplies, c.delayed);
    std::fflush(stdout);
    _exit(0);  // connections still open are cut with the process
}
