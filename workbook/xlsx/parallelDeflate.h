// A stream deflated on several threads: cut into blocks, each deflated alone with the 32 KiB of
// input before it as its dictionary and ended on a byte boundary (the last one ends the stream),
// so that the blocks' output joined in order is one raw deflate stream. Only a few blocks are
// in flight at a time, so memory stays flat however long the stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "workbook/xlsx/partRewrite.h"

namespace xlsx {

// The input of one block and the window before it.
constexpr std::size_t kDeflateBlock = 256 << 10;
constexpr std::size_t kDeflateWindow = 32 << 10;

// Deflates one block: `window` (at most kDeflateWindow bytes, empty for the first block) is
// the input just before it, which it may refer to; `last` ends the stream, otherwise the output
// ends on a byte boundary with the stream left open. Each worker holds its own.
class BlockDeflate {
public:
    virtual ~BlockDeflate() = default;
    virtual void deflateBlock(std::string_view window, std::string_view block, bool last, std::string& out) = 0;
};

class ParallelDeflate {
public:
    using MakeBlockDeflate = std::function<std::unique_ptr<BlockDeflate>()>;

    // Workers as the machine has cores, up to four; with one, blocks are deflated as they come.
    explicit ParallelDeflate(const MakeBlockDeflate& make);
    // Stops the workers and waits for them: a stream given up (its source threw) leaves nothing
    // running.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void write(std::string_view bytes);
    // The whole stream, its CRC-32 and size. Rethrows what a block's deflate threw.
    DeflatedPart finish();

private:
    struct Job {
        std::string window, input, output;
        bool last = false;
        std::uint32_t crc = 0;
        bool done = false;
        std::exception_ptr failure;
    };

    void submit(bool last);
    void collectOldest();
    void work(BlockDeflate& deflater);
    static void run(BlockDeflate& deflater, Job& job);
    void stop() noexcept;

    std::string block_;   // input not yet handed out, up to a block
    std::string window_;  // the input's last kDeflateWindow bytes before block_
    DeflatedPart out_;

    std::unique_ptr<BlockDeflate> inline_;       // with no workers
    std::deque<std::unique_ptr<Job>> inFlight_;  // in the stream's order; the oldest is collected first
    std::size_t maxInFlight_ = 0;
    std::mutex mutex_;
    std::condition_variable queued_, done_;
    std::deque<Job*> queue_;  // not yet taken by a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace xlsx
