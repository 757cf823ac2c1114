// The fuzz targets: each takes any bytes, drives one part of the project
// with them and checks what must hold; a broken check prints what broke and
// aborts. The libFuzzer programs (fuzz/CMakeLists.txt) call one target each;
// the corpus replay (tests/test_fuzz_corpus.cpp) runs every file of
// fuzz/corpus/<name> through the target of that name, in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inkband::fuzz {

// A whole job through the entry points, chosen by the input: settings, then
// calls in any order with any arguments (job_input.h has the format).
int FuzzEntryPoints(const uint8_t* data, std::size_t size);

// The same, with allocations failing where the input says (once, or from
// then on), through the test build's allocation hook.
int FuzzAllocationFailures(const uint8_t* data, std::size_t size);

// The stream decoder on any bytes, with and without page offsets.
int FuzzStreamDecoder(const uint8_t* data, std::size_t size);

// The run-length coder: any line into an output buffer of exactly the
// worst-case size, decoded back to the line.
int FuzzRunLength(const uint8_t* data, std::size_t size);

#ifdef INKBAND_FUZZ_RASTER_INPUT
// Raster input through the CUPS raster filter's page handling: any raster,
// read by libcups, printed through the print path and the module
// (raster_input_target.cpp has the format). Only where the print path is
// built (Linux, with libcups).
int FuzzRasterInput(const uint8_t* data, std::size_t size);

// Image files through the image sources and their placement on the paper,
// printed as inkband-print prints them: any PNG, JPEG or TIFF bytes, read
// by libpng, libjpeg and libtiff (image_input_target.cpp has the format).
// Only where the print path is built.
int FuzzImageInput(const uint8_t* data, std::size_t size);
#endif

struct FuzzTarget {
    const char* name;  // also the corpus folder's name
    // Null for a target this build does not have (raster_input and
    // image_input outside the builds with the print path): its corpus is
    // skipped.
    int (*run)(const uint8_t* data, std::size_t size);
};

// Every target, those this build does not have too.
std::span<const FuzzTarget> FuzzTargets();

// Prints "fuzz check failed: <what>" to standard error and aborts.
[[noreturn]] void CheckFailed(const char* what);

}  // namespace inkband::fuzz
