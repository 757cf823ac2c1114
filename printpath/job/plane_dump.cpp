/*
 * Writes the raster planes of a job to a binary file and reads such a file back into pages, lines
 * and planes. The writer only appends, so the order of calls is the order in the file: Open, then
 * Page before its Line calls, then Close. Write errors are not reported as they happen but
 * gathered from the stream when it is closed. The reader is one loop over mark bytes, adding each
 * line to the page read last.
 */
#include "printpath/job/plane_dump.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace inkband::printpath {

namespace {

constexpr char kMagic[] = "inkband plane dump 1\n";

// The result of the write is dropped here; a failure stays in the stream's error flag, which Close
// looks at.
void Put(std::FILE* file, const void* data, std::size_t size) { std::fwrite(data, 1, size, file); }

template <typename T>
void PutLittle(std::FILE* file, T value) {
    unsigned char bytes[sizeof(T)];
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    // Shifting the unsigned value fixes the byte order whatever the host's: int16_t -2 becomes
    // 0xFFFE and is written as FE FF.
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    Put(file, bytes, sizeof bytes);
}

template <typename T>
bool GetLittle(std::FILE* file, T& value) {
    unsigned char bytes[sizeof(T)];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    std::make_unsigned_t<T> bits = 0;
    // Each byte is widened before the shift, so a top byte of 0x80 or more does not overflow a
    // signed int when T has 32 bits.
    for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<std::make_unsigned_t<T>>(bits | static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i));
    value = static_cast<T>(bits);
    return true;
}

}  // namespace

// A dump dropped without Close gets no end mark, so ReadPlaneDump rejects it as cut short.
PlaneDumpWriter::~PlaneDumpWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool PlaneDumpWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    Put(file_, kMagic, sizeof kMagic - 1);
    return true;
}

void PlaneDumpWriter::Page(char entry, uint32_t width, uint32_t height) {
    if (file_ == nullptr) return;
    std::fputc('P', file_);
    std::fputc(entry, file_);
    PutLittle(file_, width);
    PutLittle(file_, height);
}

void PlaneDumpWriter::Line(const RasterLine& line, const kit::CatalogEntry& entry) {
    if (file_ == nullptr) return;
    std::fputc('L', file_);
    PutLittle(file_, line.lineNumber);
    std::fputc(entry.inputPlaneCount, file_);
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const PlaneLine& plane = line.planes[i];
        std::fputc(plane.data != nullptr ? 1 : 0, file_);
        if (plane.data == nullptr) continue;
        PutLittle(file_, plane.pixelCount);
        PutLittle(file_, plane.leadingBlank);
        PutLittle(file_, plane.trailingBlank);
        // Index of the last pixel with ink, or -1 for none, which gives a count of 0. With 100
        // pixels, 10 of them trailing blanks, at 2 bits: last is 89, its bits start at 178, in
        // byte 22, so 23 bytes are written.
        const int32_t last = plane.pixelCount - plane.trailingBlank - 1;
        const int32_t bits = entry.inputs[i].bitsPerPixel;
        const auto count = static_cast<uint32_t>(last < 0 ? 0 : (last * bits) / 8 + 1);
        PutLittle(file_, count);
        Put(file_, plane.data, count);
    }
}

bool PlaneDumpWriter::Close(std::string& error) {
    if (file_ == nullptr) return true;
    std::fputc('E', file_);
    // Read before fclose, which ends the stream's life; fclose can fail as well, when it flushes
    // what is still buffered.
    const bool failed = std::ferror(file_) != 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed || !closed) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadPlaneDump(const std::string& path, std::vector<DumpedPage>& pages, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char magic[sizeof kMagic - 1];
    if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        error = path + " is not a plane dump";
        return false;
    }
    // Pages are replaced only once the magic matches; after a later failure they hold what was
    // read up to then.
    pages.clear();
    for (;;) {
        const int mark = std::fgetc(file.get());
        // The only successful way out: end of file without this mark ends in the error below.
        if (mark == 'E') return true;
        if (mark == 'P') {
            DumpedPage page;
            const int entry = std::fgetc(file.get());
            if (entry == EOF || !GetLittle(file.get(), page.width) || !GetLittle(file.get(), page.height)) break;
            page.entry = static_cast<char>(entry);
            pages.push_back(std::move(page));
            continue;
        }
        if (mark != 'L' || pages.empty()) break;
        DumpedLine line;
        const int count = GetLittle(file.get(), line.lineNumber) ? std::fgetc(file.get()) : EOF;
        if (count == EOF) break;
        line.planes.resize(static_cast<std::size_t>(count));
        bool ok = true;
        for (DumpedPlane& plane : line.planes) {
            const int present = std::fgetc(file.get());
            if (present == EOF) {
                ok = false;
                break;
            }
            plane.present = present == 1;
            if (!plane.present) continue;
            uint32_t bytes = 0;
            // The byte count is bounded before the resize, so a damaged file cannot ask for
            // gigabytes.
            ok = GetLittle(file.get(), plane.pixelCount) && GetLittle(file.get(), plane.leadingBlank) &&
                 GetLittle(file.get(), plane.trailingBlank) && GetLittle(file.get(), bytes) && bytes <= 65536;
            if (!ok) break;
            plane.bytes.resize(bytes);
            ok = std::fread(plane.bytes.data(), 1, bytes, file.get()) == bytes;
            if (!ok) break;
        }
        if (!ok) break;
        pages.back().lines.push_back(std::move(line));
    }
    error = path + " is cut short or broken";
    return false;
}

}  // namespace inkband::printpath
