#include "workbook/xlsx/xmlReader.h"

#include <cstring>

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

// A tag or a run of text longer than this is no spreadsheet's: refused, so memory stays bounded.
constexpr std::size_t kMaxToken = 4 << 20;

}  // namespace

// Drops what was read, then appends the next chunk.
bool XmlReader::fill() {
    if (buffer_.size() - pos_ > kMaxToken) failDamaged("XML 中的标记或文字过长");
    buffer_.erase(0, pos_);
    base_ += pos_;
    pos_ = 0;
    const std::string_view chunk = source_.more();
    buffer_.append(chunk);
    return !chunk.empty();
}

void XmlReader::start() {
    started_ = true;
    while (buffer_.size() < 3 && fill()) {}
    const std::string_view head(buffer_.data(), buffer_.size() < 3 ? buffer_.size() : 3);
    if (head == "\xEF\xBB\xBF") pos_ = 3;
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") || (head.size() >= 2 && head[1] == '\0'))
        throw BadXlsx(texts::utf16);
}

std::size_t XmlReader::find(std::string_view pattern, std::size_t from) {
    for (;;) {
        const std::size_t at = buffer_.find(pattern, pos_ + from);
        if (at != std::string::npos) return at - pos_;
        const std::size_t seen = buffer_.size() - pos_;
        from = seen >= pattern.size() ? seen - pattern.size() + 1 : 0;
        if (!fill()) failDamaged("XML 不完整");
    }
}

// The '>' that ends the tag at pos_, outside quoted attribute values.
std::size_t XmlReader::tagEnd() {
    // Most tags have no quote before their first '>': found with one search and one look.
    if (const void* found = std::memchr(buffer_.data() + pos_ + 1, '>', buffer_.size() - pos_ - 1)) {
        const char* tag = buffer_.data() + pos_;
        const std::size_t gt = static_cast<const char*>(found) - tag;
        std::size_t i = 1;
        while (i < gt && tag[i] != '"' && tag[i] != '\'' && tag[i] != '<') ++i;
        if (i == gt) return gt;
    }
    char quote = 0;
    for (std::size_t i = 1;;) {
        const char* tag = buffer_.data() + pos_;
        for (const std::size_t n = buffer_.size() - pos_; i < n; ++i) {
            const char c = tag[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '>') {
                return i;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                failDamaged("XML 标记无效");
            }
        }
        if (!fill()) failDamaged("XML 不完整");
    }
}

// The element tag from pos_ to `end` (its '>').
void XmlReader::element(std::size_t end, bool closing) {
    std::string_view tag(buffer_.data() + pos_ + (closing ? 2 : 1), end - (closing ? 2 : 1));
    bool selfClosed = false;
    if (!closing && tag.ends_with('/')) {
        selfClosed = true;
        tag.remove_suffix(1);
    }
    std::size_t nameEnd = 0;
    while (nameEnd < tag.size() && !isXmlBlank(tag[nameEnd])) ++nameEnd;
    std::string_view name = tag.substr(0, nameEnd);
    if (name.empty()) failDamaged("XML 标记无效");
    const std::size_t colon = name.find(':');
    token_.prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    token_.name = colon == std::string_view::npos ? name : name.substr(colon + 1);
    token_.attributes = tag.substr(nameEnd);
    token_.kind = closing ? XmlToken::Kind::Close : selfClosed ? XmlToken::Kind::SelfClosed : XmlToken::Kind::Open;
}

const XmlToken& XmlReader::next() {
    if (!started_) start();
    for (;;) {
        token_ = XmlToken{};
        if (pos_ == buffer_.size() && !fill()) {
            token_.begin = token_.end = base_ + pos_;
            return token_;
        }
        token_.begin = base_ + pos_;
        std::size_t end = 0;  // relative to pos_, past the token
        if (buffer_[pos_] != '<') {
            std::size_t at = 0;
            for (;;) {
                const std::size_t lt = buffer_.find('<', pos_ + at);
                if (lt != std::string::npos) {
                    end = lt - pos_;
                    break;
                }
                at = buffer_.size() - pos_;
                if (!fill()) {
                    end = buffer_.size() - pos_;
                    break;
                }
            }
            token_.kind = XmlToken::Kind::Text;
            token_.text = std::string_view(buffer_.data() + pos_, end);
        } else {
            while (buffer_.size() - pos_ < 9 && fill()) {}
            const std::string_view head(buffer_.data() + pos_, buffer_.size() - pos_);
            if (head.starts_with("<?")) {
                pos_ += find("?>", 2) + 2;
                continue;
            }
            if (head.starts_with("<!--")) {
                pos_ += find("-->", 4) + 3;
                continue;
            }
            if (head.starts_with("<![CDATA[")) {
                end = find("]]>", 9) + 3;
                token_.kind = XmlToken::Kind::Text;
                token_.cdata = true;
                token_.text = std::string_view(buffer_.data() + pos_ + 9, end - 12);
            } else if (head.starts_with("<!")) {
                failDamaged("XML 中有文档类型声明（DTD）");
            } else {
                const bool closing = head.starts_with("</");
                const std::size_t gt = tagEnd();
                element(gt, closing);
                end = gt + 1;
            }
        }
        pos_ += end;
        token_.end = base_ + pos_;
        return token_;
    }
}

// Every '<' outside a comment, a CDATA section or a processing instruction starts a tag (XML
// allows it nowhere else), so the content is passed over from one '<' to the next.
void XmlReader::skipElement() {
    if (!started_) start();
    for (std::size_t depth = 1; depth > 0;) {
        for (std::size_t from = 0;;) {
            const std::size_t lt = buffer_.find('<', pos_ + from);
            if (lt != std::string::npos) {
                pos_ = lt;
                break;
            }
            from = buffer_.size() - pos_;
            if (!fill()) failDamaged("XML 不完整");
        }
        available(9);
        const std::string_view head(buffer_.data() + pos_, buffer_.size() - pos_);
        const char second = head.size() > 1 ? head[1] : '\0';
        if (second != '?' && second != '!') {
            // an element's tag: the common case, taken below
        } else if (head.starts_with("<?")) {
            pos_ += find("?>", 2) + 2;
            continue;
        } else if (head.starts_with("<!--")) {
            pos_ += find("-->", 4) + 3;
            continue;
        } else if (head.starts_with("<![CDATA[")) {
            pos_ += find("]]>", 9) + 3;
            continue;
        } else {
            failDamaged("XML 中有文档类型声明（DTD）");
        }
        {
            const bool closing = second == '/';
            const std::size_t gt = tagEnd();
            const char first = buffer_[pos_ + (closing ? 2 : 1)];
            if (gt == (closing ? 2u : 1u) || isXmlBlank(first) || first == '/') failDamaged("XML 标记无效");
            if (closing) {
                --depth;
            } else if (buffer_[pos_ + gt - 1] != '/') {
                ++depth;
            }
            pos_ += gt + 1;
        }
    }
}

std::string_view XmlReader::ahead(std::size_t n) {
    if (!started_) start();
    available(n);
    return std::string_view(buffer_.data() + pos_, buffer_.size() - pos_);
}

// Whether at least `n` bytes from pos_ are in the buffer, after reading on as needed.
bool XmlReader::available(std::size_t n) {
    while (buffer_.size() - pos_ < n) {
        if (!fill()) return false;
    }
    return true;
}

// Whether the tag `<prefix:name>` (or `</prefix:name>`) stands at `at` from pos_; moves past it.
bool XmlReader::tagAt(std::size_t& at, std::string_view prefix, std::string_view name, bool closing) const {
    std::string_view s(buffer_.data() + pos_ + at, buffer_.size() - pos_ - at);
    const std::size_t length = 2 + closing + (prefix.empty() ? 0 : prefix.size() + 1) + name.size();
    if (s.size() < length || s[0] != '<') return false;
    s.remove_prefix(1);
    if (closing) {
        if (s[0] != '/') return false;
        s.remove_prefix(1);
    }
    if (!prefix.empty()) {
        if (!s.starts_with(prefix) || s[prefix.size()] != ':') return false;
        s.remove_prefix(prefix.size() + 1);
    }
    if (!s.starts_with(name) || s[name.size()] != '>') return false;
    at += length;
    return true;
}

std::optional<std::string_view> XmlReader::plainChild(std::string_view prefix, std::string_view child,
                                                      std::string_view parent) {
    // Enough for the whole of a cell as writers write it; a longer one goes the general way.
    constexpr std::size_t kEnough = 256;
    if (!started_) start();
    available(kEnough);
    std::size_t at = 0;
    if (!tagAt(at, prefix, child, false)) return std::nullopt;
    const std::size_t textStart = at;
    const std::size_t lt = buffer_.find('<', pos_ + at);
    if (lt == std::string::npos) return std::nullopt;
    at = lt - pos_;
    const std::string_view text(buffer_.data() + pos_ + textStart, at - textStart);
    if (text.find('&') != std::string_view::npos) return std::nullopt;
    if (!tagAt(at, prefix, child, true) || !tagAt(at, prefix, parent, true)) return std::nullopt;
    pos_ += at;
    return text;
}

}  // namespace xlsx
