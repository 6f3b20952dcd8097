// A sheet part with a mark's edits made: however the part's bytes are cut, every edit is made
// where it belongs (a span replaced, a text inserted at the start, between tags, at the end) and
// every other byte is handed on as it was; the bytes each edit replaced are kept aside.
#include <gtest/gtest.h>

#include <stdexcept>

#include "workbook/xlsx/partEdits.h"

namespace {

TEST(EditedPart, MakesEveryEditWhereverTheChunksEnd) {
    const std::string text = "<row><c r=\"A1\"/><c r=\"B1\"><v>0</v></c></row><row r=\"2\"/>";
    const std::vector<xlsx::PartEdit> edits = {{0, 0, "<!-- -->"},
                                               {16, 38, "<c r=\"B1\"><v>1</v></c>"},
                                               {38, 38, "<c r=\"C1\"/>"},
                                               {text.size(), text.size(), "\n"}};
    const std::string want =
        "<!-- --><row><c r=\"A1\"/><c r=\"B1\"><v>1</v></c><c r=\"C1\"/></row><row r=\"2\"/>\n";
    for (std::size_t chunk : {1, 3, 16, 100}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        xlsx::ChunkedBytes part(text, chunk);
        xlsx::EditedPart edited(part, edits);
        std::string out;
        for (std::string_view s; !(s = edited.more()).empty();) out += s;
        EXPECT_EQ(out, want);
        EXPECT_EQ(edited.replaced(), (std::vector<std::string>{"", "<c r=\"B1\"><v>0</v></c>", "", ""}));
    }
}

TEST(EditedPart, EditsOutOfOrderOrPastTheEndAreRefused) {
    const std::string text = "<row><c r=\"A1\"/></row>";
    const std::vector<std::vector<xlsx::PartEdit>> wrong = {
        {{10, 12, "x"}, {5, 6, "y"}},  // out of order
        {{5, 12, "x"}, {8, 9, "y"}},   // overlapping
        {{text.size() + 1, text.size() + 1, "x"}},
        {{10, text.size() + 1, "x"}},  // a span past the end
    };
    for (const auto& edits : wrong) {
        xlsx::ChunkedBytes part(text, 4);
        xlsx::EditedPart edited(part, edits);
        EXPECT_THROW(
            for (std::string_view s; !(s = edited.more()).empty();) {}, std::logic_error);
    }
}

}  // namespace
