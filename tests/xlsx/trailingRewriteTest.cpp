// The rewrite that trails the reading of a sheet part: however the part's bytes are cut and
// however far ahead the reading has settled, it hands on the part with every edit made, and it
// stops when the reading cancels it.
#include <gtest/gtest.h>

#include <thread>

#include "workbook/xlsx/trailingRewrite.h"

namespace {

TEST(EditFeed, TheTrailingRewriteMakesEveryEditWhateverTheTiming) {
    const std::string text = "<row><c r=\"A1\"/><c r=\"B1\"><v>0</v></c></row><row r=\"2\"/>";
    const std::vector<xlsx::PartEdit> edits = {{0, 0, "<!-- -->"},
                                               {16, 38, "<c r=\"B1\"><v>1</v></c>"},
                                               {38, 38, "<c r=\"C1\"/>"},
                                               {text.size(), text.size(), "\n"}};
    const std::string want =
        "<!-- --><row><c r=\"A1\"/><c r=\"B1\"><v>1</v></c><c r=\"C1\"/></row><row r=\"2\"/>\n";
    for (std::size_t chunk : {1, 3, 16, 100}) {
        for (std::size_t step : {1, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", settled every " << step);
            xlsx::EditFeed feed;
            xlsx::ChunkedBytes part(text, chunk);
            xlsx::EditedSource edited(part, feed);
            std::string out;
            std::thread rewrite([&] {
                for (std::string_view s; !(s = edited.more()).empty();) out += s;
            });
            std::size_t next = 0;  // the reading's side: an edit is added before its offset settles
            for (std::size_t at = 0; at <= text.size(); at += step) {
                while (next < edits.size() && edits[next].begin <= at) feed.add(edits[next++]);
                feed.settle(at);
            }
            while (next < edits.size()) feed.add(edits[next++]);
            feed.finish();
            rewrite.join();
            EXPECT_EQ(out, want);
        }
    }
}

TEST(EditFeed, ACancelledRewriteStopsWhereItWaits) {
    const std::string text(5000, 'x');
    xlsx::EditFeed feed;
    xlsx::ChunkedBytes part(text, 64);
    xlsx::EditedSource edited(part, feed);
    std::size_t handed = 0;
    bool cancelled = false;
    std::thread rewrite([&] {
        try {
            for (std::string_view s; !(s = edited.more()).empty();) handed += s.size();
        } catch (const xlsx::EditFeed::Cancelled&) {
            cancelled = true;
        }
    });
    feed.settle(100);
    feed.cancel();
    rewrite.join();
    EXPECT_TRUE(cancelled);
    EXPECT_LE(handed, 100u);
}

}  // namespace
