#include "writeOrder.h"

namespace sim {

WriteOrder& WriteOrder::instance() {
    // Never destroyed: the driver thread and callers may still write while the process ends.
    static WriteOrder* const order = new WriteOrder;
    return *order;
}

WriteTurn WriteOrder::take() {
    std::lock_guard lock(mutex_);
    return WriteTurn(*this, taken_++);
}

void WriteOrder::await(uint64_t turn) {
    std::unique_lock lock(mutex_);
    passed_.wait(lock, [&] { return done_ == turn; });
}

void WriteOrder::pass(uint64_t turn) {
    {
        std::lock_guard lock(mutex_);
        done_ = turn + 1;
    }
    passed_.notify_all();
}

WriteTurn::~WriteTurn() {
    if (!order_) return;
    order_->await(turn_);
    order_->pass(turn_);
}

}  // namespace sim
