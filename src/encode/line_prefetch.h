// Loading the caller's next raster line ahead of time. Callers hand over
// their lines one call at a time, and each plane's lines most often lie a
// fixed distance apart in one page buffer. With long plane lines the
// processor's own prefetching falls behind and every line's span search
// waits for memory, so each call asks for the bytes where each plane's next
// line will be if that distance holds. A prefetch is only a hint: it reads
// nothing the program sees and never faults, whatever the address, so a
// wrong guess costs no more than the cache lines it brings in.
#pragma once

#include <cstdint>

#include "core/output_context.h"
#include "encode/raster_line.h"

namespace inkband {

inline constexpr int32_t kCacheLineBytes = 64;

// On a page whose lines are worth it (prefetchLines), for every input plane
// of `line`, whose counts have been checked: asks for the bytes of its
// declared span at the address of the next line, guessed from this line's
// address and the last one's, and keeps this line's address for the next
// call.
inline void PrefetchNextLine(OutputContext& context, const CallerLine& line) noexcept {
    if (context.speed.prefetchLines == 0) return;
    const int inputs = InputPlaneCount(context);
    for (int i = 0; i < inputs; ++i) {
        const CallerPlane& plane = line.planes[i];
        const auto here = reinterpret_cast<std::uintptr_t>(plane.data);
        const std::uintptr_t before = context.speed.lastLineAddress[i];
        context.speed.lastLineAddress[i] = here;
        if (here == 0 || before == 0) continue;
        const int16_t shift = context.planes[i].shift;
        const int32_t low = plane.leadingBlank >> shift;
        const int32_t end = DeclaredByteEnd(plane, shift);
        if (end - low < kPrefetchMinBytes) continue;
        // Unsigned arithmetic: a guess that wraps is only a wasted hint.
        const std::uintptr_t next = here + (here - before);
        const auto at = [next](int32_t b) { return reinterpret_cast<const void*>(next + static_cast<std::uintptr_t>(b)); };
        // Four cache lines a step: the loop costs little beside the hints.
        int32_t b = low;
        for (; end - b > 3 * kCacheLineBytes; b += 4 * kCacheLineBytes) {
            __builtin_prefetch(at(b));
            __builtin_prefetch(at(b + kCacheLineBytes));
            __builtin_prefetch(at(b + 2 * kCacheLineBytes));
            __builtin_prefetch(at(b + 3 * kCacheLineBytes));
        }
        for (; b < end; b += kCacheLineBytes) __builtin_prefetch(at(b));
    }
}

}  // namespace inkband
