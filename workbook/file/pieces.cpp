#include "workbook/file/pieces.h"

#include <algorithm>
#include <cstring>

namespace serials {
namespace {

constexpr char kZeros[4096] = {};

}  // namespace

void Pieces::refer(std::string_view bytes) {
    if (bytes.empty()) return;
    parts_.push_back({size_, bytes});
    size_ += bytes.size();
}

void Pieces::add(std::string bytes) {
    if (bytes.empty()) return;
    kept_->push_back(std::move(bytes));
    refer(kept_->back());
}

void Pieces::zeros(std::size_t count) {
    for (; count > sizeof kZeros; count -= sizeof kZeros) refer(std::string_view(kZeros, sizeof kZeros));
    refer(std::string_view(kZeros, count));
}

void Pieces::patch(std::size_t at, std::string bytes) {
    kept_->push_back(std::move(bytes));
    patches_[at] = kept_->back();
}

void Pieces::take(const Pieces& other, std::size_t from, std::size_t to) {
    other.visit(from, to, [&](std::string_view bytes) { refer(bytes); });
    borrowed_.push_back(other.kept_);
    borrowed_.insert(borrowed_.end(), other.borrowed_.begin(), other.borrowed_.end());
}

void Pieces::visit(std::size_t from, std::size_t to, const std::function<void(std::string_view)>& visit) const {
    to = std::min(to, size_);
    if (from >= to) return;
    // The parts, each cut to the range, with the patches that fall on them laid over them.
    auto part =
        std::upper_bound(parts_.begin(), parts_.end(), from, [](std::size_t p, const Part& x) { return p < x.at; }) - 1;
    auto patch = patches_.lower_bound(from);
    if (patch != patches_.begin()) {
        const auto before = std::prev(patch);
        if (before->first + before->second.size() > from) patch = before;  // a patch the range starts inside
    }
    std::size_t at = from;
    while (at < to) {
        while (part->at + part->bytes.size() <= at) ++part;
        if (patch != patches_.end() && patch->first <= at) {
            const std::size_t end = std::min(patch->first + patch->second.size(), to);
            visit(patch->second.substr(at - patch->first, end - at));
            at = end;
            ++patch;
            continue;
        }
        std::size_t end = std::min(part->at + part->bytes.size(), to);
        if (patch != patches_.end()) end = std::min(end, patch->first);
        visit(part->bytes.substr(at - part->at, end - at));
        at = end;
    }
}

std::string Pieces::str() const {
    std::string out;
    out.reserve(size_);
    visit(0, size_, [&](std::string_view bytes) { out += bytes; });
    return out;
}

bool Pieces::same(std::string_view bytes, std::string_view base, std::vector<Span>& changed) const {
    if (bytes.size() != size_) return false;
    bool same = true;
    std::size_t at = 0;
    visit(0, size_, [&](std::string_view piece) {
        same = same && std::memcmp(bytes.data() + at, piece.data(), piece.size()) == 0;
        if (at + piece.size() > base.size() || piece.data() != base.data() + at) {
            if (!changed.empty() && changed.back().at + changed.back().length == at) {
                changed.back().length += piece.size();
            } else {
                changed.push_back({at, piece.size()});
            }
        }
        at += piece.size();
    });
    return same;
}

}  // namespace serials
