// The page index: a small JSON file written beside a printer stream that
// says where each page's commands begin and what the page is, because the
// stream itself does not carry the page boundaries of a form-feed job, nor
// the planes' bit depths and packing:
//
//   {
//     "format": "inkband page index",
//     "version": 1,
//     "formFeed": false,
//     "length": 1048576,
//     "pages": [
//       {"offset": 0, "entry": "K", "width": 2975, "lines": 4209},
//       ...
//     ]
//   }
//
// offset: the stream byte at which the page's first command begins;
// entry: the mode entry letter 'A'..'N'; width: pixels per line; lines: the
// page's length in raster lines; length (optional): the whole stream's
// length in bytes, so that a stream cut short after a whole command (which
// can read as a shorter job) is caught.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inkband::kit {

struct IndexedPage {
    uint64_t offset = 0;
    char entry = 'A';
    int32_t width = 0;
    int32_t lines = 0;
};

struct PageIndex {
    bool formFeed = false;
    std::vector<IndexedPage> pages;
    std::optional<uint64_t> length = {};  // the stream's bytes, when the writer knew them
};

// The index as JSON text.
std::string PageIndexText(const PageIndex& index);

// Reads JSON text: true, or false with `error` naming what is wrong (not
// JSON, another format or version, a missing or mistyped field, an entry
// that is no mode entry, a width outside 0..32767, a negative line count,
// offsets that do not rise, a page that begins past the stream's length).
bool ParsePageIndex(const std::string& text, PageIndex& index, std::string& error);

// The same from and to a file; errors name the file and the system's reason.
bool WritePageIndex(const std::string& path, const PageIndex& index, std::string& error);
bool ReadPageIndex(const std::string& path, PageIndex& index, std::string& error);

}  // namespace inkband::kit
