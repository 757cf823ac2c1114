// The caller's side of a call: its buffers, each flush against a guard page
// so that an access outside it faults in every build; the copy of its bytes
// that a refused call must leave as they were; and the raster line built
// from a request, with its record exactly as long as the plane lines the
// module reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "inkband/output.h"
#include "line_request.h"
#include "support/guarded_buffer.h"

namespace inkband::fuzz {

// Caller bytes one input may have the module work through; past that,
// lines narrow (BuildLine), so that every input runs quickly.
inline constexpr std::size_t kPixelBudget = std::size_t{1} << 20;

// The caller's bytes that a call is given, copied before a call that may be
// refused, to hold against after it.
struct CallerBytes {
    std::vector<std::pair<const unsigned char*, std::size_t>> regions;
    std::vector<unsigned char> copy;

    void Add(const unsigned char* bytes, std::size_t size) { regions.emplace_back(bytes, size); }
    void Take();
    bool Unchanged() const;
};

// Guarded buffers released when the call is over.
struct Buffers {
    std::vector<test::GuardedBuffer> held;
    ~Buffers() {
        for (test::GuardedBuffer& buffer : held) test::ReleaseGuarded(buffer);
    }
    unsigned char* Add(const unsigned char* source, std::size_t size, test::Guard guard = test::Guard::kAfter) {
        held.push_back(test::AllocateGuarded(source, size, guard));
        return held.back().bytes;
    }
};

// A built line: the RasterLine record and each plane's buffer.
struct CallerLine {
    Buffers buffers;
    const RasterLine* record = nullptr;
    CallerBytes before;
    bool implausible = false;  // a count the module must refuse
    bool wide = false;         // a plane too wide to be sure it fits its band
};

// Builds the caller's line of `request` into an empty `line`: the plane
// buffers, filled, and the record; notes whether the module must refuse it or may find it too wide.
// The bytes given to the line come off `pixelBudget`.
void BuildLine(const LineRequest& request, const LineFormat& format, std::size_t& pixelBudget, CallerLine& line);

}  // namespace inkband::fuzz
