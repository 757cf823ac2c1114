// Which pages of a job print: "1-3,7,10-" as a user writes it (a page, a
// range, a range open at its end), as CUPS' page-ranges and inkband-print's
// --page-ranges take it. Pages count from 1 over the whole job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkband::printpath {

struct PageRange {
    int64_t first;
    int64_t last;  // INT64_MAX: to the job's end
};

struct PageRanges {
    std::vector<PageRange> list;  // empty: every page
    std::string text;             // as written, for messages
};

// Reads `text`; false with `error` naming the part that is no page or range.
bool ParsePageRanges(const std::string& text, PageRanges& ranges, std::string& error);

// Whether page `number` (from 1) is one of `ranges`.
bool PageSelected(const PageRanges& ranges, int64_t number);

}  // namespace inkband::printpath
