/*
 * Parses a comma-separated list of pages and ranges, and tells whether a page number falls in one
 * of them. Ranges are kept in the order given and may overlap.
 */
#include "printpath/job/page_ranges.h"

#include <charconv>

namespace inkband::printpath {

namespace {

// A page number: decimal digits, from 1.
bool ParsePage(const std::string& text, int64_t& page) {
    // from_chars alone would accept a minus sign and stop quietly at the first other character,
    // reading "12a" as 12. Numbers too large for int64_t fail through its error code.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), page);
    return result.ec == std::errc() && page >= 1;
}

}  // namespace

bool ParsePageRanges(const std::string& text, PageRanges& ranges, std::string& error) {
    PageRanges result{{}, text};
    std::size_t start = 0;
    // The `<=` lets an empty last part be seen: "1," has size 2, so the second round starts at 2,
    // finds "" and refuses the text. An empty text is refused the same way.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        const std::size_t dash = part.find('-');
        PageRange range{0, 0};
        bool ok = false;
        if (dash == std::string::npos) {
            ok = ParsePage(part, range.first);
            range.last = range.first;
        } else if (dash + 1 == part.size()) {
            ok = ParsePage(part.substr(0, dash), range.first);
            range.last = INT64_MAX;
        } else {
            ok = ParsePage(part.substr(0, dash), range.first) && ParsePage(part.substr(dash + 1), range.last) &&
                 range.first <= range.last;
        }
        if (!ok) {
            error = "'" + part + "' of '" + text + "' is no page or range of pages (as in 1-3,7,10-)";
            return false;
        }
        result.list.push_back(range);
        start = end + 1;
    }
    ranges = std::move(result);
    return true;
}

bool PageSelected(const PageRanges& ranges, int64_t number) {
    // An empty list selects every page.
    if (ranges.list.empty()) return true;
    for (const PageRange& range : ranges.list) {
        if (number >= range.first && number <= range.last) return true;
    }
    return false;
}

}  // namespace inkband::printpath
