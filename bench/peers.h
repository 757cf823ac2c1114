// What the benchmark times on one page: the module, driven through its
// exported names as a driver core does it; libtiff's PackBits coder on the
// same planes, one in-memory TIFF per plane, one TIFFWriteScanline per line;
// and a line-by-line memcpy of the same planes, the ceiling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "kit/entry_points.h"
#include "page_generator.h"

namespace inkband::bench {

// A byte sink of fixed capacity, reused from run to run; it never
// reallocates, so a timed run does not pay for growing it.
struct ByteSink {
    std::vector<unsigned char> storage;
    std::size_t size = 0;

    explicit ByteSink(std::size_t capacity = 0) : storage(capacity) {}
    void Append(const unsigned char* data, std::size_t length);
    std::vector<unsigned char> Bytes() const { return {storage.begin(), storage.begin() + static_cast<std::ptrdiff_t>(size)}; }
};

// A shared library with the fourteen exported names, loaded at run time.
struct LoadedModule {
    std::string path;
    void* handle = nullptr;
    kit::EntryPoints entry{};
};

// Loads `path`; on failure `error` says why and the result has no handle.
LoadedModule LoadModule(const std::string& path, std::string& error);

// One job of one page through the entry points: every chunk is copied into
// `stream` before its completion, as a driver core sends it. The page's
// lines are handed as they are (no blank pixels declared). Empty on
// success, else what went wrong.
std::string RunModuleJob(const kit::EntryPoints& entry, const JobSettings& settings, Page& page, ByteSink& stream);

// A raster skip job: line 0 and line `lastLine`, each with data in every
// plane, in entry `entry`'s mode.
std::string RunSkipJob(const kit::EntryPoints& entry, char entryLetter, int32_t lastLine, ByteSink& stream);

// libtiff's PackBits: one TIFF per plane in memory, written a scanline at a
// time, all planes line by line. Empty on success.
std::string RunLibtiff(const Page& page, std::vector<ByteSink>& files);

// Reads the files of RunLibtiff back and compares every scanline with the
// page; empty when they match.
std::string CheckLibtiff(const Page& page, std::vector<ByteSink>& files);

// The ceiling: every plane line copied once into a line buffer.
void RunMemcpy(const Page& page, std::vector<std::vector<unsigned char>>& lineBuffers);

}  // namespace inkband::bench
