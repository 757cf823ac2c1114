/*
 * Drives one page through the module, libtiff or plain memcpy, with the output going to buffers
 * the caller owns. Module jobs share RunOnePage, which opens, starts, ends and closes the job
 * around a caller's line loop, while libtiff reads and writes through callbacks on a MemoryFile
 * over a ByteSink. Both reset only a sink's size, so storage grown in one run serves the next.
 * Failures travel as text, an empty string meaning success.
 */
#include "peers.h"

#include <dlfcn.h>
#include <tiffio.h>

#include <benchmark/benchmark.h>

#include <cstring>

#include "kit/module_job.h"
#include "kit/settings.h"

namespace inkband::bench {

namespace {

// ------------------------------------------------------------- module ----

// Each chunk appended to `stream`, as a driver core sends it.
bool Send(const ChunkList& list, ByteSink& stream) {
    // The bytes are copied before returning, so the sink keeps no pointer into the module's
    // chunks.
    for (int i = 0; i < list.count; ++i) stream.Append(list.chunks[i].data, list.chunks[i].length);
    return true;
}

// One page of `lines` through the entry points, every chunk into `stream`.
template <typename Lines>
std::string RunOnePage(const kit::EntryPoints& entry, const JobSettings& settings, ByteSink& stream, Lines lines) {
    stream.size = 0;
    kit::ModuleJob job;
    job.send = [&stream](const ChunkList& list) { return Send(list, stream); };
    // Each step runs only if the one before succeeded, so a failed line skips EndPage. CloseJob
    // runs in every case, and the failure text is read after it.
    if (kit::OpenJob(job, entry, settings) && kit::StartPage(job, settings) && lines(job)) kit::EndPage(job);
    kit::CloseJob(job);
    return job.failure;
}

// ------------------------------------------------------------ libtiff ----

// An in-memory TIFF file over a ByteSink.
struct MemoryFile {
    ByteSink* sink;
    toff_t position = 0;
};

tsize_t ReadFile(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // A seek may have left the position at or past the end; without this test the unsigned
    // subtraction below would wrap. Returning 0 signals end of file.
    if (file->position >= file->sink->size) return 0;
    const std::size_t available = file->sink->size - file->position;
    const std::size_t count = std::min(available, static_cast<std::size_t>(size));
    std::memcpy(data, file->sink->storage.data() + file->position, count);
    file->position += count;
    return static_cast<tsize_t>(count);
}

tsize_t WriteFile(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    ByteSink& sink = *file->sink;
    const std::size_t end = file->position + static_cast<std::size_t>(size);
    // Grown by the first run, which is not timed; later runs of the same page
    // write as much.
    if (end > sink.storage.size()) sink.storage.resize(end * 2);
    // Writes land at the current position, not at the end, because libtiff goes back to fill in
    // offsets. Four bytes at position 4 of a 1,000-byte file end at 8 and leave the size at 1,000.
    std::memcpy(sink.storage.data() + file->position, data, static_cast<std::size_t>(size));
    file->position = end;
    if (end > sink.size) sink.size = end;
    return size;
}

// toff_t is unsigned, so a negative offset arrives as a huge number and the addition wraps to the
// right place: size 100 with offset -10 gives 90.
toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    switch (whence) {
        case SEEK_SET: file->position = offset; break;
        case SEEK_CUR: file->position += offset; break;
        case SEEK_END: file->position = file->sink->size + offset; break;
        default: return static_cast<toff_t>(-1);
    }
    return file->position;
}

// Nothing to release, as the sink belongs to the caller and its bytes are still wanted after the
// close.
int CloseFile(thandle_t) { return 0; }
toff_t SizeFile(thandle_t handle) { return static_cast<MemoryFile*>(handle)->sink->size; }
// Returning 0 says the file cannot be mapped, so libtiff reads through ReadFile instead.
int MapFile(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapFile(thandle_t, tdata_t, toff_t) {}

// libtiff keeps the address of `file` as its handle, so the MemoryFile must neither move nor go
// away before TIFFClose.
TIFF* OpenTiff(MemoryFile& file, const char* mode) {
    return TIFFClientOpen("plane", mode, &file, ReadFile, WriteFile, SeekFile, CloseFile, SizeFile, MapFile, UnmapFile);
}

}  // namespace

void ByteSink::Append(const unsigned char* data, std::size_t length) {
    // storage.size() is the room and `size` the part in use. Growth doubles the need: 900 bytes
    // used plus 200 more in a room of 1,000 resizes it to 2,200.
    if (size + length > storage.size()) storage.resize((size + length) * 2);
    std::memcpy(storage.data() + size, data, length);
    size += length;
}

LoadedModule LoadModule(const std::string& path, std::string& error) {
    LoadedModule module;
    module.path = path;
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a run, and
    // RTLD_LOCAL keeps this module's names from serving libraries loaded later.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        error = dlerror();
        return module;
    }
    void* const handle = module.handle;
    const auto lookup = [handle](const char* name) { return reinterpret_cast<void (*)(void)>(dlsym(handle, name)); };
    if (!kit::ResolveEntryPoints(lookup, module.entry)) {
        error = path + " lacks an entry point";
        dlclose(module.handle);
        // A null handle is how the caller sees the failure, so it has to be tested before `entry`
        // is used. On success the library stays open.
        module.handle = nullptr;
    }
    return module;
}

std::string RunModuleJob(const kit::EntryPoints& entry, const JobSettings& settings, Page& page, ByteSink& stream) {
    return RunOnePage(entry, settings, stream, [&page](kit::ModuleJob& job) {
        RasterLine line{};
        const int planes = static_cast<int>(page.planes.size());
        // Set once, since the width is the same on each line. The field is 16 bits signed, so the
        // width must not exceed 32,767.
        for (int i = 0; i < planes; ++i) line.planes[i].pixelCount = static_cast<int16_t>(page.width);
        for (int y = 0; y < page.lines; ++y) {
            line.lineNumber = y;
            for (int i = 0; i < planes; ++i) line.planes[i].data = page.planes[static_cast<std::size_t>(i)].Line(y);
            if (!kit::ProduceLine(job, line)) return false;
        }
        return true;
    });
}

std::string RunSkipJob(const kit::EntryPoints& entry, char entryLetter, int32_t lastLine, ByteSink& stream) {
    // The letter has to be one the catalog knows, because the result is dereferenced at once.
    const kit::CatalogEntry& mode = *kit::FindCatalogEntry(entryLetter);
    Page page = MakePage(mode, Content::kRandom, 64, 2);
    return RunOnePage(entry, kit::MakeSettings(mode.choice, 64), stream, [&](kit::ModuleJob& job) {
        RasterLine line{};
        for (int n = 0; n < 2; ++n) {
            // The page has just two lines; the second is sent under the number `lastLine`, which
            // creates the gap without storing the lines between.
            line.lineNumber = n == 0 ? 0 : lastLine;
            for (int i = 0; i < mode.inputPlaneCount; ++i) {
                line.planes[i] = PlaneLine{page.planes[static_cast<std::size_t>(i)].Line(n), 64, 0, 0, 0};
            }
            if (!kit::ProduceLine(job, line)) return false;
        }
        return true;
    });
}

std::string RunLibtiff(const Page& page, std::vector<ByteSink>& files) {
    const std::size_t planes = page.planes.size();
    // Sized once and never grown, because each open TIFF holds a pointer to its element. `files`
    // must likewise have a sink for each plane.
    std::vector<MemoryFile> memory(planes);
    std::vector<TIFF*> tiffs(planes, nullptr);
    std::string failure;
    for (std::size_t i = 0; i < planes; ++i) {
        files[i].size = 0;
        memory[i].sink = &files[i];
        TIFF* tiff = OpenTiff(memory[i], "w");
        if (tiff == nullptr) return "TIFFClientOpen failed";
        tiffs[i] = tiff;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.lines));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(page.planes[i].bitsPerPixel));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISWHITE));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_PACKBITS));
        // Set last, because the default strip size is derived from the scanline size and so from
        // the width, depth and sample tags above.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    }
    for (int y = 0; y < page.lines && failure.empty(); ++y) {
        for (std::size_t i = 0; i < planes; ++i) {
            auto* line = const_cast<unsigned char*>(page.planes[i].Line(y));
            if (TIFFWriteScanline(tiffs[i], line, static_cast<uint32_t>(y), 0) != 1) {
                failure = "TIFFWriteScanline failed";
                break;
            }
        }
    }
    // Closing flushes the last strip and writes the directory, so the files can be read back only
    // after this.
    for (TIFF* tiff : tiffs) TIFFClose(tiff);
    return failure;
}

std::string CheckLibtiff(const Page& page, std::vector<ByteSink>& files) {
    for (std::size_t i = 0; i < page.planes.size(); ++i) {
        MemoryFile file{&files[i], 0};
        TIFF* tiff = OpenTiff(file, "r");
        if (tiff == nullptr) return "a TIFF cannot be read back";
        std::vector<unsigned char> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        std::string failure;
        // Equal sizes also keep the memcmp below within one line of the page.
        if (line.size() != static_cast<std::size_t>(page.planes[i].stride)) failure = "TIFF scanline size differs";
        for (int y = 0; y < page.lines && failure.empty(); ++y) {
            if (TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) != 1 ||
                std::memcmp(line.data(), page.planes[i].Line(y), line.size()) != 0) {
                failure = "TIFF plane " + std::to_string(i) + " line " + std::to_string(y) + " differs";
            }
        }
        TIFFClose(tiff);
        if (!failure.empty()) return failure;
    }
    return "";
}

void RunMemcpy(const Page& page, std::vector<std::vector<unsigned char>>& lineBuffers) {
    for (int y = 0; y < page.lines; ++y) {
        for (std::size_t i = 0; i < page.planes.size(); ++i) {
            const PlaneImage& plane = page.planes[i];
            std::memcpy(lineBuffers[i].data(), plane.Line(y), static_cast<std::size_t>(plane.stride));
            // Each line overwrites the buffer of the one before, so without this barrier the
            // compiler could drop copies whose result is never read.
            benchmark::ClobberMemory();
        }
    }
}

}  // namespace inkband::bench
