#include "workbook/xlsx/xmlReader.h"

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
    char quote = 0;
    for (std::size_t i = 1;; ++i) {
        while (pos_ + i >= buffer_.size()) {
            if (!fill()) failDamaged("XML 不完整");
        }
        const char c = buffer_[pos_ + i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        } else if (c == '<') {
            failDamaged("XML 标记无效");
        }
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

void XmlReader::skipElement() {
    for (std::size_t depth = 1; depth > 0;) {
        const XmlToken& t = next();
        if (t.kind == XmlToken::Kind::Open) ++depth;
        if (t.kind == XmlToken::Kind::Close) --depth;
        if (t.kind == XmlToken::Kind::End) failDamaged("XML 不完整");
    }
}

}  // namespace xlsx
