// Bytes laid end to end from pieces: views of bytes that live elsewhere (the old workbook) and
// bytes of their own, with small patches over them. A changed workbook is made this way and
// written out piece by piece, so that its unchanged megabytes are never copied in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace serials {

class Pieces {
public:
    // Bytes that must outlive this object (and every Pieces that takes them over).
    void refer(std::string_view bytes);
    // Bytes kept here.
    void add(std::string bytes);
    void zeros(std::size_t count);
    // Overwrites bytes already laid, from `at` on, with `bytes`. Patches do not overlap.
    void patch(std::size_t at, std::string bytes);
    // Lays the bytes of `other` from `from` to `to`, patches applied, and keeps what they need.
    void take(const Pieces& other, std::size_t from, std::size_t to);

    std::size_t size() const { return size_; }
    // Calls `visit` with the bytes from `from` to `to`, patches applied, in order.
    void visit(std::size_t from, std::size_t to, const std::function<void(std::string_view)>& visit) const;
    std::string str() const;

    // A stretch of the laid bytes: from `at`, `length` bytes.
    struct Span {
        std::size_t at, length;
    };
    // Whether `bytes` are these bytes, compared piece by piece. The stretches that are not views of
    // `base` at their own place (bytes of their own, patches, `base` moved) go to `changed`, in
    // order, touching ones joined.
    bool same(std::string_view bytes, std::string_view base, std::vector<Span>& changed) const;

private:
    struct Part {
        std::size_t at;  // where it starts
        std::string_view bytes;
    };
    using Kept = std::list<std::string>;  // its strings never move
    std::vector<Part> parts_;
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
    std::vector<std::shared_ptr<const Kept>> borrowed_;  // what views taken from other Pieces need
    std::map<std::size_t, std::string_view> patches_;    // views into kept_
    std::size_t size_ = 0;
};

}  // namespace serials
