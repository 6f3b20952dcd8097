#include "sim/fileOrder.h"

namespace sim {

FileOrder& FileOrder::instance() {
    // Never destroyed: the driver thread and callers may still write while the process ends.
    static FileOrder* const order = new FileOrder;
    return *order;
}

FileTurn FileOrder::take() {
    std::lock_guard lock(mutex_);
    return FileTurn(*this, taken_++);
}

void FileOrder::await(uint64_t turn) {
    std::unique_lock lock(mutex_);
    passed_.wait(lock, [&] { return done_ == turn; });
}

void FileOrder::pass(uint64_t turn) {
    {
        std::lock_guard lock(mutex_);
        done_ = turn + 1;
    }
    passed_.notify_all();
}

FileTurn::~FileTurn() {
    if (!order_) return;
    order_->await(turn_);
    order_->pass(turn_);
}

}  // namespace sim
