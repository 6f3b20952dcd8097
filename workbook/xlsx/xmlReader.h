// A pull reader of XML as the parts of a .xlsx hold it, over bytes that arrive in chunks: it keeps
// no more than the token at hand, so a sheet of any size is read in little memory. Elements come
// with their namespace prefix apart (writers prefix elements or not); attributes stay raw until
// asked for (xmlText.h). Comments and processing instructions are passed over, a UTF-8 byte order
// mark too; a document type declaration is refused (no entity of a file's own is ever expanded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/xlsx/byteSource.h"

namespace xlsx {

struct XmlToken {
    enum class Kind : std::uint8_t { Open, Close, SelfClosed, Text, End };
    Kind kind = Kind::End;
    std::string_view prefix, name;  // an element's
    std::string_view attributes;    // an Open or SelfClosed element's, raw
    std::string_view text;          // Text: as it stands (entities not decoded), or a CDATA section's
    bool cdata = false;
    std::uint64_t begin = 0, end = 0;  // where the token lies within the part

    bool opens(std::string_view local) const {
        return (kind == Kind::Open || kind == Kind::SelfClosed) && name == local;
    }
    bool closes(std::string_view local) const { return kind == Kind::Close && name == local; }
};

class XmlReader {
public:
    explicit XmlReader(ByteSource& source) : source_(source) {}
    // The next token; its views hold until the next call. Throws BadXlsx.
    const XmlToken& next();
    // After an Open token: passes over the element's content and its end tag, without making
    // tokens of it.
    void skipElement();
    // After the Open token of `parent`: when exactly `<child>text</child></parent>` follows (all
    // with `prefix`, no blanks in the tags, text without markup or references), takes it and
    // gives the text, valid until the next call; otherwise takes nothing. The common cell read
    // at the cost of a few comparisons; anything else goes the general way.
    std::optional<std::string_view> plainChild(std::string_view prefix, std::string_view child,
                                               std::string_view parent);
    // Where the next token starts within the part.
    std::uint64_t offset() const { return base_ + pos_; }
    // The bytes from the next token on, at least `n` of them where the part holds that many; valid
    // until the next call. With take(), a caller reads a token of a shape it knows by itself.
    std::string_view ahead(std::size_t n);
    // Passes over `n` bytes of what ahead() gave: a whole token the caller has read.
    void take(std::size_t n) { pos_ += n; }

private:
    bool fill();
    bool available(std::size_t n);
    bool tagAt(std::size_t& at, std::string_view prefix, std::string_view name, bool closing) const;
    void start();
    std::size_t find(std::string_view pattern, std::size_t from);  // relative to pos_
    std::size_t tagEnd();
    void element(std::size_t end, bool closing);

    ByteSource& source_;
    std::string buffer_;
    std::size_t pos_ = 0;     // the next token starts here in buffer_
    std::uint64_t base_ = 0;  // the part's offset of buffer_[0]
    bool started_ = false;
    XmlToken token_;
};

}  // namespace xlsx
