// The simulator's files are written outside the phone's lock, one at a time and in the order of
// the changes that made them: a change takes a turn (under the lock when the order must follow
// the phone's, as the call log's does), and its write waits until every earlier turn is done.
// One writer at a time also keeps two writes of the state file out of each other's temporary file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace sim {

class WriteTurn;

class WriteOrder {
public:
    static WriteOrder& instance();
    WriteTurn take();

private:
    friend class WriteTurn;
    void await(uint64_t turn);
    void pass(uint64_t turn);

    std::mutex mutex_;
    std::condition_variable passed_;
    uint64_t taken_ = 0;
    uint64_t done_ = 0;  // turns before this one are done
};

class WriteTurn {
public:
    WriteTurn(WriteTurn&& other) noexcept : order_(std::exchange(other.order_, nullptr)), turn_(other.turn_) {}
    WriteTurn& operator=(WriteTurn&&) = delete;
    // A turn never used is still waited for and passed on: later writes must not wait for ever.
    ~WriteTurn();

    // Runs `write` once every earlier turn is done, then passes the turn on.
    template <typename Write>
    decltype(auto) write(Write&& write) {
        WriteOrder& order = *std::exchange(order_, nullptr);
        order.await(turn_);
        struct Pass {
            WriteOrder& order;
            uint64_t turn;
            ~Pass() { order.pass(turn); }
        } pass{order, turn_};
        return write();
    }

private:
    friend class WriteOrder;
    WriteTurn(WriteOrder& order, uint64_t turn) : order_(&order), turn_(turn) {}
    WriteOrder* order_;
    uint64_t turn_;
};

}  // namespace sim
