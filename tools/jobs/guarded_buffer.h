// Caller-owned test buffers that end flush against an inaccessible page, so
// that a read or write one byte past them faults at once, on every system and
// with or without sanitizers.
#pragma once

#include <cstddef>

namespace inkband::jobs {

struct GuardedBuffer {
    unsigned char* bytes = nullptr;  // `size` usable bytes, the guard page right after
    std::size_t size = 0;
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
};

// A buffer of `size` bytes (0 allowed) holding a copy of `source` (may be
// null for size 0). Aborts when the system gives no memory.
GuardedBuffer AllocateGuarded(const unsigned char* source, std::size_t size);
void ReleaseGuarded(GuardedBuffer& buffer);

}  // namespace inkband::jobs
