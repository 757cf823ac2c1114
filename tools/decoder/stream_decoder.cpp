/*
 * Walks a printer stream command by command, checks each against the wire format and rebuilds the
 * raster lines of the pages. DecodeStream sets up a Reader, whose Run loop opens pages at the
 * given offsets and passes commands to Command, which hands band bodies to Band. The job header
 * and plane set must come before the first band, since they fix how many lines it holds and which
 * plane it belongs to. Decoding stops at the first broken rule, and what was decoded up to there
 * stays in the result.
 */
#include "decoder/stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoder/run_length_decoder.h"

namespace inkband::decoder {

namespace {

// The legal plane-set parameter strings.
const std::vector<std::vector<unsigned char>> kPlaneSets = {
    {'K'},
    {'k'},
    {'K', 'k'},
    {'C', 'M', 'Y', 'K'},
    {'C', 'M', 'Y', 'k'},
    {'C', 'M', 'Y', 'K', 'k'},
    {'C', 'M', 'Y', 'k', 'H'},
    {'C', 'M', 'Y', 'k', 'H', 0xC3, 0xCD, 0xD9, 0xEB, 0xC8},
};

// Parser state for one pass over the stream. The band height and plane set carry over from page to
// page, while the band position starts again at 0.
struct Reader {
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    StreamDecode result;
    std::vector<std::size_t> pageStarts;
    std::size_t nextPage = 0;

    // 0 until a job header is accepted, which is how bands and skips that come too early are
    // recognised.
    int linesPerBand = 0;
    std::vector<unsigned char> planeSet;  // letters of the current plane set
    std::size_t bandPlane = 0;            // planes of the current band sent so far
    int64_t band = 0;                     // band position on the page

    // Keeps the first error and ignores later ones. The false it returns becomes 0 in Command,
    // which cannot be mistaken for a length because an accepted command takes at least 5 bytes.
    bool Fail(std::size_t offset, const std::string& why) {
        if (result.ok) {
            result.ok = false;
            result.errorOffset = offset;
            result.error = why + " at offset " + std::to_string(offset);
        }
        return false;
    }

    DecodedPage& Page() { return result.pages.back(); }

    // True when no band is open. Otherwise it records the error, with `what` naming the command or
    // event that came too early.
    bool MidBand(std::size_t offset, const char* what) {
        if (bandPlane == 0) return true;
        return Fail(offset, std::string(what) + " inside a band (" + std::to_string(bandPlane) + " of " +
                                std::to_string(planeSet.size()) + " planes sent)");
    }

    bool Band(std::size_t offset, const unsigned char* body, std::size_t bodyLength) {
        if (linesPerBand == 0) return Fail(offset, "band command before any job header");
        if (planeSet.empty()) return Fail(offset, "band command before any plane set");
        // A band command carries no plane letter, so its place in the sequence decides: under C,
        // M, Y, K the third one is Y. The index stays in range because it wraps after the last
        // plane and a new plane set is refused while a band is open.
        const unsigned char letter = planeSet[bandPlane];
        // Creates the plane's entry even when the body is empty, so a plane sent without data
        // still appears on the page.
        auto& lines = Page().planes[letter];
        std::size_t position = 0;
        int records = 0;
        // The body follows the 5 frame bytes; adding them turns positions in the body into stream
        // offsets for the errors.
        const std::size_t bodyOffset = offset + 5;
        while (position < bodyLength) {
            if (records == linesPerBand) {
                return Fail(bodyOffset + position, "more than " + std::to_string(linesPerBand) + " records in a band");
            }
            Line line;
            const DecodeResult record = DecodeLineRecord(body, bodyLength, position, line);
            if (!record.ok) {
                return Fail(bodyOffset + record.errorOffset, "line record: " + record.error);
            }
            const int64_t lineNumber = band * linesPerBand + records;
            Line trimmed = TrimTrailingZeros(line.data(), line.size());
            // Blank lines are not stored, so a line number absent from the map means all zeros.
            if (!trimmed.empty()) lines[lineNumber] = std::move(trimmed);
            position += record.consumed;
            ++records;
        }
        if (records != 0 && records != linesPerBand) {
            return Fail(offset, "band body holds " + std::to_string(records) + " records, not " +
                                    std::to_string(linesPerBand));
        }
        ++result.stats.bandCommands;
        // The band position moves on after the last plane, so all planes of a band share the same
        // line numbers.
        if (++bandPlane == planeSet.size()) {
            bandPlane = 0;
            ++band;
            ++result.stats.bandsSent;
        }
        return true;
    }

    // The bytes of the command at `offset`, or 0 when it breaks a rule.
    std::size_t Command(std::size_t offset) {
        if (length - offset < 5) return Fail(offset, "command frame cut short");
        if (data[offset + 1] != 0x28) return Fail(offset, "ESC not followed by '('");
        const unsigned char letter = data[offset + 2];
        // The length is sent low byte first: 10 01 means 0x0110, 272 bytes.
        const std::size_t parameters = static_cast<std::size_t>(data[offset + 3] | (data[offset + 4] << 8));
        if (length - offset - 5 < parameters) return Fail(offset, "command parameters run past the stream");
        const unsigned char* p = data + offset + 5;
        switch (letter) {
            case 'I':
                if (!MidBand(offset, "job header")) return false;
                if (parameters != 1 || p[0] != 0x01) return Fail(offset, "ESC ( I must carry the one byte 01");
                // The two commands are taken as one 12-byte header: 6 bytes of ESC ( I, the 5-byte
                // frame of ESC ( J, then the band height.
                if (length - offset < 12 || std::memcmp(data + offset + 6, "\x1B\x28\x4A\x01\x00", 5) != 0) {
                    return Fail(offset + 6, "ESC ( I not followed by ESC ( J");
                }
                if (data[offset + 11] != 8 && data[offset + 11] != 16) {
                    return Fail(offset + 11, "band height " + std::to_string(data[offset + 11]) + " is not 8 or 16");
                }
                linesPerBand = data[offset + 11];
                result.stats.linesPerBand = linesPerBand;
                ++result.stats.jobHeaders;
                return 12;
            case 'J':
                return Fail(offset, "ESC ( J outside a job header");
            case 'e': {
                if (!MidBand(offset, "raster skip")) return false;
                if (parameters != 2) return Fail(offset, "raster skip with " + std::to_string(parameters) + " bytes");
                // Unlike the frame length, the count is sent high byte first: 01 02 skips 258
                // bands.
                const int count = (p[0] << 8) | p[1];
                if (count < 1 || count > 32767) {
                    return Fail(offset, "raster skip of " + std::to_string(count) + " bands");
                }
                if (linesPerBand == 0) return Fail(offset, "raster skip before any job header");
                band += count;
                ++result.stats.skipCommands;
                result.stats.bandsSkipped += count;
                return 5 + parameters;
            }
            case 'L': {
                if (!MidBand(offset, "plane set")) return false;
                std::vector<unsigned char> letters(p, p + parameters);
                // Order matters as well as content: K, k is accepted and k, K is not.
                if (std::find(kPlaneSets.begin(), kPlaneSets.end(), letters) == kPlaneSets.end()) {
                    return Fail(offset, "plane set of " + std::to_string(parameters) + " letters is not a legal one");
                }
                planeSet = std::move(letters);
                ++result.stats.planeSets;
                return 5 + parameters;
            }
            case 'F':
                if (!Band(offset, p, parameters)) return false;
                return 5 + parameters;
            default:
                return Fail(offset, "unknown command letter " + std::to_string(letter));
        }
    }

    void StartPage() {
        result.pages.emplace_back();
        band = 0;
    }

    void Run() {
        StartPage();
        std::size_t offset = 0;
        while (offset < length) {
            // A page start that falls inside a command takes effect at the next command. Repeated
            // offsets each open a page, leaving empty ones between.
            while (nextPage < pageStarts.size() && pageStarts[nextPage] <= offset) {
                // The page at offset 0 is already open, so listing 0 adds none.
                if (pageStarts[nextPage] != 0) {
                    if (!MidBand(offset, "page end")) return;
                    StartPage();
                }
                ++nextPage;
            }
            if (data[offset] == 0x0C) {
                if (!MidBand(offset, "form feed")) return;
                ++result.stats.formFeeds;
                offset += 1;
                continue;
            }
            if (data[offset] != 0x1B) {
                Fail(offset, "byte " + std::to_string(data[offset]) + " where a command should start");
                return;
            }
            const std::size_t consumed = Command(offset);
            if (consumed == 0) return;
            offset += consumed;
        }
        if (bandPlane != 0) Fail(length, "stream ends inside a band");
        // Pages announced at the very end of the stream still count.
        while (nextPage < pageStarts.size()) {
            // Reached by offsets beyond the start of the last command. With 100 bytes, a start at
            // 100 adds an empty page and one at 120 is ignored.
            if (pageStarts[nextPage] != 0 && pageStarts[nextPage] <= length) StartPage();
            ++nextPage;
        }
    }
};

}  // namespace

Line TrimTrailingZeros(const unsigned char* bytes, std::size_t length) {
    while (length > 0 && bytes[length - 1] == 0) --length;
    return Line(bytes, bytes + length);
}

StreamDecode DecodeStream(const unsigned char* data, std::size_t length, const std::vector<std::size_t>& pageStarts) {
    Reader reader;
    reader.data = data;
    reader.length = length;
    reader.pageStarts = pageStarts;
    // The loop in Run moves through the offsets once, forwards, so they must ascend; the caller
    // may give them in any order.
    std::sort(reader.pageStarts.begin(), reader.pageStarts.end());
    reader.Run();
    return std::move(reader.result);
}

}  // namespace inkband::decoder
