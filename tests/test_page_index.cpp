// The page index beside a stream: what is written reads back the same, and
// an index that is not one, or that would point the inspector astray, is
// refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "kit/page_index.h"

namespace inkband::test {
namespace {

using kit::PageIndex;

// Checks the page index in both directions: PageIndexText turns an index into text that
// ParsePageIndex must read back unchanged, and malformed texts must be refused with a fitting
// message. ParsePageIndex returns false on refusal and reports the cause through its error string.
// ReadPageIndex takes a path instead of text and reports failures the same way.
TEST(PageIndex, WrittenIndexReadsBack) {
    PageIndex index;
    index.formFeed = true;
    // The values sit at the edges: an offset that needs more than 32 bits, the widest width of
    // 32767, and zero width and line counts. Pages 2 and 3 share an offset, which is allowed; only
    // a falling offset is refused.
    index.pages = {{0, 'K', 2975, 4209}, {123456789012ULL, 'N', 32767, 0}, {123456789012ULL, 'A', 0, 16}};
    PageIndex read;
    std::string error;
    ASSERT_TRUE(kit::ParsePageIndex(kit::PageIndexText(index), read, error)) << error;
    EXPECT_EQ(read.formFeed, true);
    EXPECT_FALSE(read.length.has_value());
    ASSERT_EQ(read.pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.pages[i].offset, index.pages[i].offset);
        EXPECT_EQ(read.pages[i].entry, index.pages[i].entry);
        EXPECT_EQ(read.pages[i].width, index.pages[i].width);
        EXPECT_EQ(read.pages[i].lines, index.pages[i].lines);
    }
    // The length is optional, so it is absent above and present here. It must not lie before the
    // last page's offset, 123456789012.
    index.length = 123456789999ULL;
    ASSERT_TRUE(kit::ParsePageIndex(kit::PageIndexText(index), read, error)) << error;
    EXPECT_EQ(read.length, index.length);
}

TEST(PageIndex, RefusesWhatIsNoIndex) {
    // The text stops where the page list belongs, so a case adds the list and the closing brace.
    const std::string head = R"({"format": "inkband page index", "version": 1, "formFeed": false, "pages": )";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // a part of the error
    };
    // Pages are numbered from 1 in the messages, so a second entry with offset 8 after 9 is
    // reported as page 2. In "pages not a list", the first pair of braces is the value and the
    // last brace closes the document.
    const Case cases[] = {
        {"empty", "", "not a JSON document"},
        {"cut short", head + "[{\"offset\": 0", "not a JSON document"},
        {"a list", "[]", "not a JSON object"},
        {"other format", R"({"format": "x", "version": 1, "formFeed": false, "pages": []})", "not an inkband page index"},
        {"other version", R"({"format": "inkband page index", "version": 2, "formFeed": false, "pages": []})",
         "\"version\" 2 is out of range"},
        {"pages not a list", head + "{}}", "\"pages\" is not a list"},
        {"no offset", head + R"([{"entry": "A", "width": 1, "lines": 1}]})", "page 1 has no \"offset\""},
        {"negative offset", head + R"([{"offset": -1, "entry": "A", "width": 1, "lines": 1}]})", "out of range"},
        {"fractional width", head + R"([{"offset": 0, "entry": "A", "width": 1.5, "lines": 1}]})",
         "\"width\" is not a whole number"},
        {"width too large", head + R"([{"offset": 0, "entry": "A", "width": 32768, "lines": 1}]})", "out of range"},
        {"offset past 63 bits", head + R"([{"offset": 18446744073709551615, "entry": "A", "width": 1, "lines": 1}]})",
         "out of range"},
        {"no such entry", head + R"([{"offset": 0, "entry": "Q", "width": 1, "lines": 1}]})",
         "not a mode entry letter"},
        {"offsets fall", head + R"([{"offset": 9, "entry": "A", "width": 1, "lines": 1},
                                    {"offset": 8, "entry": "A", "width": 1, "lines": 1}]})",
         "page 2: offset 8 lies before"},
        {"a negative length", R"({"format": "inkband page index", "version": 1, "formFeed": false, "length": -5,
                                  "pages": []})",
         "\"length\" -5 is out of range"},
        {"a page past the length", R"({"format": "inkband page index", "version": 1, "formFeed": false,
                                       "length": 8, "pages": [{"offset": 9, "entry": "A", "width": 1, "lines": 1}]})",
         "page 1: offset 9 lies past the stream's length 8"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case keep an earlier message from satisfying the check below.
        PageIndex index;
        std::string error;
        EXPECT_FALSE(kit::ParsePageIndex(c.text, index, error)) << c.what;
        // Matching the reason matters: a text refused for some other fault would otherwise pass.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    PageIndex index;
    std::string error;
    EXPECT_FALSE(kit::ReadPageIndex("/nonexistent/folder/index.json", index, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace inkband::test
