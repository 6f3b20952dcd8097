// One station of the fault campaign: the console's own write protocol over the list a file
// names, with a phone that refuses some writes and keeps, durably and before it answers, every
// serial it takes; or a `serialbook take` station, whose phone keeps what `take` printed.
//
//     campaign_station LIST OUT_PREFIX SECONDS SEED [key=value...]
//       refuse=P          the phone refuses a write with chance P
//       kill_writing=P    the station kills itself while its phone is written (the serial marked;
//                         a workbook's lock held) with chance P
//       kill_replacing=P  the station kills itself at a step of a workbook's replacement with
//                         chance P each
//       take=SERIALBOOK   a take station: runs `SERIALBOOK take LIST` again and again
//
// OUT_PREFIX.phone gets one line a serial taken: the serial and the time (Unix ms); OUT_PREFIX.log
// one line an event: "begin S MS", "end S OUTCOME MS [text]", "take-begin MS", "take-end S",
// "take-killed MS", "take-failed CODE text", and "exit" when the station ends by itself. Both are written with one
// write() a line, so a kill loses none of them; the phone's lines are also flushed to disk.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "provisioning/chosenList.h"
#include "serials/writeSerial.h"
#include "tests/support/phoneMemory.h"
#include "workbook/file/fileLayer.h"

extern char** environ;

namespace {

std::mt19937 random_;
bool draw(double chance) { return chance > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < chance; }

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A file written one whole line at a time.
class LineFile {
public:
    LineFile(const std::string& path, bool durable)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)), durable_(durable) {
        if (fd_ < 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
    }
    ~LineFile() { ::close(fd_); }
    void line(std::string text) {
        for (char& c : text)
            if (c == '\n') c = ' ';
        text += '\n';
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(2);
        if (durable_) ::fdatasync(fd_);
    }

private:
    int fd_;
    bool durable_;
};

struct Settings {
    double refuse = 0, killWriting = 0, killReplacing = 0;
    std::string take;
};

class CampaignPhone : public PhoneMemory {
public:
    CampaignPhone(LineFile& record, const Settings& settings) : record_(record), settings_(settings) {}
    bool write(std::string_view serial) override {
        if (draw(settings_.killWriting)) raise(SIGKILL);
        if (draw(settings_.refuse)) return false;
        take(serial);
        held = serial;
        return true;
    }
    void take(std::string_view serial) { record_.line(std::string(serial) + " " + std::to_string(nowMs())); }

private:
    LineFile& record_;
    const Settings& settings_;
};

// Kills the station at a step of a workbook's replacement: the marked file half made, flushed,
// or about to replace the old one.
class KillingHook : public serials::fileLayer::FaultHook {
public:
    explicit KillingHook(double chance) : chance_(chance) {}
    std::optional<long> failure(serials::fileLayer::Step) override {
        if (draw(chance_)) raise(SIGKILL);
        return std::nullopt;
    }

private:
    double chance_;
};

const char* outcomeName(serials::WriteOutcome o) {
    switch (o) {
    case serials::WriteOutcome::NotASerial: return "NotASerial";
    case serials::WriteOutcome::Burned: return "Burned";
    case serials::WriteOutcome::ListUnusable: return "ListUnusable";
    case serials::WriteOutcome::MarkFailed: return "MarkFailed";
    case serials::WriteOutcome::PhoneRefused: return "PhoneRefused";
    case serials::WriteOutcome::RefusedMarked: return "RefusedMarked";
    case serials::WriteOutcome::RefusedUncertain: return "RefusedUncertain";
    case serials::WriteOutcome::Written: return "Written";
    case serials::WriteOutcome::WrittenUnchecked: return "WrittenUnchecked";
    }
    return "?";
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50 + random_() % 100)); }

int protocolStation(const std::string& path, LineFile& log, CampaignPhone& phone, double seconds) {
    ChosenList list;
    list.SetConnection(path);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::optional<std::string> next;
        try {
            next = list.nextFree();
        } catch (const serials::SerialListError& e) {
            log.line(std::string("unusable ") + e.what());
            pause();
            continue;
        }
        if (!next) {
            log.line("no free serial");
            break;
        }
        log.line("begin " + *next + " " + std::to_string(nowMs()));
        const serials::WriteResult r = serials::writeSerial(list, phone, *next);
        log.line("end " + *next + " " + outcomeName(r.outcome) + " " + std::to_string(nowMs()) +
                 (r.error.empty() ? "" : " " + r.error));
        if (r.outcome == serials::WriteOutcome::ListUnusable || r.outcome == serials::WriteOutcome::MarkFailed) pause();
    }
    return 0;
}

// Runs `serialbook take LIST`; its output, and how it ended.
struct Taken {
    int status = 0;
    std::string out, err;
};

Taken runTake(const std::string& serialbook, const std::string& list) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    const char* argv[] = {serialbook.c_str(), "take", list.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, serialbook.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Taken t;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) t.out.append(buffer, static_cast<std::size_t>(n));
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) t.err.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::close(err[0]);
    waitpid(child, &t.status, 0);
    return t;
}

int takeStation(const std::string& serialbook, const std::string& path, LineFile& log, CampaignPhone& phone,
                double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        log.line("take-begin " + std::to_string(nowMs()));
        const Taken t = runTake(serialbook, path);
        if (WIFSIGNALED(t.status)) {
            log.line("take-killed " + std::to_string(nowMs()));
        } else if (WEXITSTATUS(t.status) == 0 && !t.out.empty()) {
            const std::string serial = t.out.substr(0, t.out.find('\n'));
            phone.take(serial);
            log.line("take-end " + serial);
        } else {
            log.line("take-failed " + std::to_string(WEXITSTATUS(t.status)) + " " + t.err);
            if (WEXITSTATUS(t.status) == 1 && t.err.empty()) break;  // no free serial left
            pause();
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: campaign_station LIST OUT_PREFIX SECONDS SEED [key=value...]\n");
        return 2;
    }
    const std::string list = argv[1], out = argv[2];
    const double seconds = std::stod(argv[3]);
    random_.seed(static_cast<unsigned>(std::stoul(argv[4])));
    Settings settings;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string key = a.substr(0, a.find('=')), value = a.substr(a.find('=') + 1);
        if (key == "refuse")
            settings.refuse = std::stod(value);
        else if (key == "kill_writing")
            settings.killWriting = std::stod(value);
        else if (key == "kill_replacing")
            settings.killReplacing = std::stod(value);
        else if (key == "take")
            settings.take = value;
        else {
            std::fprintf(stderr, "unknown setting: %s\n", a.c_str());
            return 2;
        }
    }
    LineFile record(out + ".phone", true), log(out + ".log", false);
    CampaignPhone phone(record, settings);
    KillingHook hook(settings.killReplacing);
    serials::fileLayer::setFaultHook(&hook);
    const int code = settings.take.empty() ? protocolStation(list, log, phone, seconds)
                                           : takeStation(settings.take, list, log, phone, seconds);
    log.line("exit");
    return code;
}
