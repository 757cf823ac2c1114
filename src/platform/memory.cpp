/*
 * Sends both allocation functions through one helper, which answers a size of 0 with null before
 * it picks the platform call. With the test hooks built in, that helper also numbers each nonzero
 * request and may refuse it. Release takes a block off the live count, so the count returns to its
 * earlier value once everything allocated since is released.
 */
#include "platform/memory.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cstdlib>
#endif

#ifdef INKBAND_ALLOCATION_HOOKS
#include "platform/allocation_hooks.h"
#endif

namespace inkband {

#ifdef INKBAND_ALLOCATION_HOOKS
namespace {
// Test build only: counts allocations and fails the chosen one.
long allocationsMade = 0;
long liveAllocations = 0;
long failAt = -1;
bool failFromThenOn = false;
}  // namespace

namespace hooks {
void FailAllocation(long index, bool andEveryLater) noexcept {
    allocationsMade = 0;
    failAt = index;
    failFromThenOn = andEveryLater;
}
void StopFailingAllocations() noexcept { failAt = -1; }
long AllocationsMade() noexcept { return allocationsMade; }
long LiveAllocations() noexcept { return liveAllocations; }
}  // namespace hooks
#endif

namespace {

void* Allocate(std::size_t bytes, bool zeroed) noexcept {
    if (bytes == 0) return nullptr;
#ifdef INKBAND_ALLOCATION_HOOKS
    const long index = allocationsMade++;
    // With failAt 2, requests 0 and 1 go through and 2 returns null; 3 succeeds again unless
    // failFromThenOn is set. A negative failAt refuses nothing.
    if (failAt >= 0 && (index == failAt || (failFromThenOn && index > failAt))) return nullptr;
#endif
#ifdef _WIN32
    void* memory = GlobalAlloc(zeroed ? GMEM_FIXED | GMEM_ZEROINIT : GMEM_FIXED, bytes);
#else
    void* memory = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
#endif
#ifdef INKBAND_ALLOCATION_HOOKS
    if (memory != nullptr) ++liveAllocations;
#endif
    return memory;
}

}  // namespace

void* AllocateZeroed(std::size_t bytes) noexcept { return Allocate(bytes, true); }

void* AllocateBytes(std::size_t bytes) noexcept { return Allocate(bytes, false); }

void Release(void* memory) noexcept {
    if (memory == nullptr) return;
#ifdef INKBAND_ALLOCATION_HOOKS
    --liveAllocations;
#endif
#ifdef _WIN32
    GlobalFree(memory);
#else
    std::free(memory);
#endif
}

}  // namespace inkband
