// The simulator's files are read and written outside the phone's lock, one access at a time and
// in the order of the changes that made them: a change takes a turn (under the lock when the
// order must follow the phone's, as the call log's does), and its access waits until every
// earlier turn is done. One at a time also keeps a read of the state file away from its
// replacement, which the system may refuse while the file is open.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace sim {

class FileTurn;

class FileOrder {
public:
    static FileOrder& instance();
    FileTurn take();

private:
    friend class FileTurn;
    void await(uint64_t turn);
    void pass(uint64_t turn);

    std::mutex mutex_;
    std::condition_variable passed_;
    uint64_t taken_ = 0;
    uint64_t done_ = 0;  // turns before this one are done
};

class FileTurn {
public:
    FileTurn(FileTurn&& other) noexcept : order_(std::exchange(other.order_, nullptr)), turn_(other.turn_) {}
    FileTurn& operator=(FileTurn&&) = delete;
    // A turn never used is still waited for and passed on: later ones must not wait for ever.
    ~FileTurn();

    // Runs `access` once every earlier turn is done, then passes the turn on.
    template <typename Access>
    decltype(auto) run(Access&& access) {
        FileOrder& order = *std::exchange(order_, nullptr);
        order.await(turn_);
        struct Pass {
            FileOrder& order;
            uint64_t turn;
            ~Pass() { order.pass(turn); }
        } pass{order, turn_};
        return access();
    }

private:
    friend class FileOrder;
    FileTurn(FileOrder& order, uint64_t turn) : order_(&order), turn_(turn) {}
    FileOrder* order_;
    uint64_t turn_;
};

}  // namespace sim
