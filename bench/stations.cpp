// Stations taking serials from one list at the same time, each a process of its own, as the
// consoles of a production line are: take the first free serial, write it into an instant
// phone and mark it, again and again until the list runs out or the time is up.
//
//     stations LIST STATIONS SECONDS OUT_FOLDER
//
// Prints one line: serials written, seconds, serials per second, serials written twice, and
// the clicks that found their serial taken by another station first.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/instantPhone.h"
#include "database/dsnFile.h"
#include "provisioning/chosenList.h"
#include "serials/writeSerial.h"

namespace {

// A database station takes the first free serial and marks it in one transaction.
int databaseStation(const std::string& list, double seconds, const std::string& out) {
    serials::DatabaseList serials(list);
    InstantPhone phone;
    std::ofstream written(out);
    long missed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::string serial;
        std::unique_ptr<serials::SerialClaim> claim;
        try {
            claim = serials.claimFirstFree(serial);
        } catch (const serials::SerialListError&) {
            ++missed;  // another row of the serial held by another station
            continue;
        }
        if (!claim) break;
        if (claim->status() != serials::SerialStatus::Free) {
            ++missed;
            continue;
        }
        claim->mark();  // marked before it is written, as a station does
        if (!phone.write(serial)) continue;
        written << serial << '\n';
    }
    std::ofstream(out + ".missed") << missed << '\n';
    return 0;
}

// A workbook station takes the first free serial, then writes it through the protocol.
int station(const std::string& list, double seconds, const std::string& out) {
    if (serials::isDataSourceFile(list)) return databaseStation(list, seconds, out);
    ChosenList serials;
    serials.SetConnection(list);
    InstantPhone phone;
    std::ofstream written(out);
    long missed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::optional<std::string> next;
        try {
            next = serials.nextFree();
        } catch (const serials::SerialListError&) {
            ++missed;  // the workbook held by another station while it was read
            continue;
        }
        if (!next) break;
        const serials::WriteResult r = serials::writeSerial(serials, phone, *next);
        if (r.outcome == serials::WriteOutcome::Written)
            written << *next << '\n';
        else if (r.outcome == serials::WriteOutcome::Burned || r.outcome == serials::WriteOutcome::ListUnusable)
            ++missed;
        else
            return 3;
    }
    std::ofstream(out + ".missed") << missed << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: stations LIST STATIONS SECONDS OUT_FOLDER\n");
        return 2;
    }
    const std::string list = argv[1], folder = argv[4];
    const int count = std::stoi(argv[2]);
    const double seconds = std::stod(argv[3]);

    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) _exit(station(list, seconds, folder + "/station" + std::to_string(i)));
        children.push_back(child);
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::map<std::string, int> times;
    long total = 0, missed = 0;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(folder + "/station" + std::to_string(i));
        for (std::string serial; std::getline(in, serial); ++total) ++times[serial];
        long m = 0;
        std::ifstream(folder + "/station" + std::to_string(i) + ".missed") >> m;
        missed += m;
    }
    long twice = 0;
    for (const auto& [serial, n] : times) twice += n > 1;
    std::printf("serials %ld seconds %.3f per_second %.1f duplicates %ld missed %ld failed_stations %d\n", total,
                elapsed, total / elapsed, twice, missed, failed);
    return failed ? 1 : 0;
}
