// inkband-inspect: reads a printer stream, checks every rule of the wire
// format and prints what it holds; optionally writes one plane as a PGM
// image. Exits 1 at the first broken rule, naming its byte offset.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: inkband-inspect FILE [--page-start OFFSET]... [--pgm LETTER BITS OUT.pgm]\n"
                 "  --page-start OFFSET   a page begins at this byte (form-feed jobs)\n"
                 "  --pgm LETTER BITS OUT write plane LETTER of page 1 (BITS bits a pixel) as an image\n");
}

// Appends to `bytes` without clearing it, so callers pass an empty vector. An empty file leaves it
// empty and still returns true.
bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

// Turns one decoded plane into an 8-bit grey image, with ink dark on white. `bits` must divide 8,
// since the pixel lookup assumes whole pixels in a byte; main checks this. Returns false, before
// creating any file, when the page lacks the plane or the plane has no lines.
bool WritePgm(const inkband::decoder::DecodedPage& page, unsigned char letter, int bits, const char* path) {
    const auto plane = page.planes.find(letter);
    if (plane == page.planes.end() || plane->second.empty()) return false;
    int64_t width = 0;
    const int64_t height = plane->second.rbegin()->first + 1;
    for (const auto& [line, bytes] : plane->second) {
        // Decoded lines can differ in length, so the widest sets the image width: 10 bytes at 2
        // bits a pixel make 40 pixels.
        width = std::max<int64_t>(width, static_cast<int64_t>(bytes.size()) * 8 / bits);
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P5\n%lld %lld\n255\n", static_cast<long long>(width), static_cast<long long>(height));
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    const int maxLevel = (1 << bits) - 1;
    for (int64_t y = 0; y < height; ++y) {
        // Rows start white, so lines the plane doesn't hold, and the tail of a line shorter than
        // the widest, come out blank.
        std::fill(row.begin(), row.end(), 255);
        const auto found = plane->second.find(y);
        if (found != plane->second.end()) {
            const auto& bytes = found->second;
            for (int64_t x = 0; x < width; ++x) {
                const std::size_t byte = static_cast<std::size_t>(x * bits / 8);
                if (byte >= bytes.size()) break;
                // Pixels are packed from the high bits down. At 2 bits, pixel 5 lies in byte 1 and
                // is the second pixel there, so the shift is 8 - 2 x 2 = 4.
                const int shift = 8 - bits * static_cast<int>(x % (8 / bits) + 1);
                const int level = (bytes[byte] >> shift) & maxLevel;
                // Level 0 maps to 255 and the highest level to 0; at 2 bits, level 1 gives 255 -
                // 85 = 170.
                row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(255 - level * 255 / maxLevel);
            }
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    // Closing writes out what stdio still buffers, so a full disk may show up only in this result.
    return std::fclose(file) == 0;
}

}  // namespace

// Exits 2 for bad arguments or an unreadable file, 1 for a broken stream or a plane that can't be
// written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    std::vector<std::size_t> pageStarts;
    const char* pgmPath = nullptr;
    unsigned char pgmLetter = 0;
    int pgmBits = 1;
    for (int i = 2; i < argc; ++i) {
        // The bound on `i` makes an option without its operands fall through to the usage message
        // instead of reading past argv.
        if (std::strcmp(argv[i], "--page-start") == 0 && i + 1 < argc) {
            pageStarts.push_back(static_cast<std::size_t>(std::strtoull(argv[++i], nullptr, 10)));
        } else if (std::strcmp(argv[i], "--pgm") == 0 && i + 3 < argc) {
            pgmLetter = static_cast<unsigned char>(argv[++i][0]);
            pgmBits = std::atoi(argv[++i]);
            pgmPath = argv[++i];
            if (pgmBits != 1 && pgmBits != 2 && pgmBits != 4 && pgmBits != 8) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }
    std::vector<unsigned char> stream;
    if (!ReadFile(argv[1], stream)) {
        std::fprintf(stderr, "inkband-inspect: cannot read %s\n", argv[1]);
        return 2;
    }
    const inkband::decoder::StreamDecode decoded = inkband::decoder::DecodeStream(stream.data(), stream.size(), pageStarts);
    const inkband::decoder::StreamStats& s = decoded.stats;
    std::printf("%s: %zu bytes, %lld job headers, band height %d, %lld plane sets, %lld bands sent (%lld band "
                "commands), %lld bands skipped in %lld skips, %lld form feeds\n",
                argv[1], stream.size(), static_cast<long long>(s.jobHeaders), s.linesPerBand,
                static_cast<long long>(s.planeSets), static_cast<long long>(s.bandsSent),
                static_cast<long long>(s.bandCommands), static_cast<long long>(s.bandsSkipped),
                static_cast<long long>(s.skipCommands), static_cast<long long>(s.formFeeds));
    for (std::size_t p = 0; p < decoded.pages.size(); ++p) {
        std::printf("page %zu:", p + 1);
        for (const auto& [letter, lines] : decoded.pages[p].planes) {
            if (lines.empty()) continue;
            // Plane letters with the high bit set are shown as their 7-bit character and an
            // apostrophe, so 0xC3 prints as C'.
            const char shown = letter < 0x80 ? static_cast<char>(letter) : static_cast<char>(letter & 0x7F);
            std::printf(" %c%s %zu lines", shown, letter < 0x80 ? "" : "'", lines.size());
        }
        std::printf("\n");
    }
    // The verdict follows the counts and pages, so a broken stream still shows what the decoder
    // returned for it. No image is written in that case.
    if (!decoded.ok) {
        std::printf("broken: %s\n", decoded.error.c_str());
        return 1;
    }
    if (pgmPath != nullptr && (decoded.pages.empty() || !WritePgm(decoded.pages[0], pgmLetter, pgmBits, pgmPath))) {
        std::fprintf(stderr, "inkband-inspect: no plane %c to write\n", pgmLetter);
        return 1;
    }
    std::printf("the stream obeys the wire format\n");
    return 0;
}
