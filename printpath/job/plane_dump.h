// The planes a job hands the module, written to a file as they go, for the
// tests that hold the decoded stream against them. Binary, little-endian:
//
//   "inkband plane dump 1\n"
//   per page:  'P', entry letter, u32 width, u32 height
//   per line:  'L', i32 lineNumber, u8 plane count, then per plane
//              u8 present; if present i16 pixelCount, i16 leadingBlank,
//              i16 trailingBlank, u32 byte count and the bytes
//   at the end 'E'
//
// A line the job leaves out (blank in every plane) is not written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "kit/mode_catalog.h"

namespace inkband::printpath {

class PlaneDumpWriter {
public:
    PlaneDumpWriter() = default;
    ~PlaneDumpWriter();
    PlaneDumpWriter(const PlaneDumpWriter&) = delete;
    PlaneDumpWriter& operator=(const PlaneDumpWriter&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Page(char entry, uint32_t width, uint32_t height);
    // Line `line` of a page of `entry`: its input planes' bytes up to the
    // one holding the last non-blank pixel.
    void Line(const RasterLine& line, const kit::CatalogEntry& entry);
    // Writes the end mark and closes; false when anything failed to write.
    bool Close(std::string& error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

struct DumpedPlane {
    bool present = false;
    int16_t pixelCount = 0;
    int16_t leadingBlank = 0;
    int16_t trailingBlank = 0;
    std::vector<unsigned char> bytes;
};

struct DumpedLine {
    int32_t lineNumber = 0;
    std::vector<DumpedPlane> planes;
};

struct DumpedPage {
    char entry = 'A';
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<DumpedLine> lines;
};

// Reads a whole dump; false with `error`.
bool ReadPlaneDump(const std::string& path, std::vector<DumpedPage>& pages, std::string& error);

}  // namespace inkband::printpath
