// Decoding a whole printer stream: every command is parsed and checked
// against the wire format, and each plane's raster is rebuilt line by line.
// The decoder keeps its own copy of the wire format on purpose and shares no
// code with the module's writers: it is the independent check of them.
//
// Checked: command frames and parameter lengths; the job header (band height
// 8 or 16); raster skips of 1 to 32,767 bands; only the eight legal plane-set
// sequences; a band command's length equal to its body; a body of exactly
// one record per line of the band (or empty, a plane with no data); records
// made of well-formed run-length groups that never run past the body; every
// band complete (one band command per plane of the plane set) before the
// next command. The first broken rule is reported with its byte offset.
//
// Nothing in a form-feed job's stream marks where a page ends (the form
// feed's job header comes before the page's last band), so page boundaries
// are the caller's: byte offsets at which a new page starts. Without them the
// stream is read as one page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace inkband::decoder {

using Line = std::vector<unsigned char>;

struct DecodedPage {
    // Plane letter (as sent in the plane-set command, e.g. 'C', 'k', 0xC3) to
    // the page's lines with data: raster line number to its bytes, up to the
    // last non-zero byte.
    std::map<unsigned char, std::map<int64_t, Line>> planes;
};

struct StreamStats {
    int64_t jobHeaders = 0;
    int64_t planeSets = 0;
    int64_t bandsSent = 0;       // bands with a band command per plane
    int64_t bandCommands = 0;
    int64_t skipCommands = 0;
    int64_t bandsSkipped = 0;    // sum of the raster skip counts
    int64_t formFeeds = 0;
    int linesPerBand = 0;        // of the last job header
};

struct StreamDecode {
    bool ok = true;
    std::size_t errorOffset = 0;
    std::string error;
    StreamStats stats;
    std::vector<DecodedPage> pages;
};

StreamDecode DecodeStream(const unsigned char* data, std::size_t length,
                          const std::vector<std::size_t>& pageStarts = {});

// A line with trailing zero bytes removed: what a record carries.
Line TrimTrailingZeros(const unsigned char* bytes, std::size_t length);

}  // namespace inkband::decoder
