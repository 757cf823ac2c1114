// Caller-owned buffers that sit flush against an inaccessible page, so that
// a read or write one byte past their end (or, placed the other way, one
// byte before their start) faults at once, on every system and with or
// without sanitizers.
#pragma once

#include <cstddef>

namespace inkband::test {

// Where the inaccessible page lies.
enum class Guard {
    kAfter,   // right after the last byte
    kBefore,  // right before the first byte
};

struct GuardedBuffer {
    unsigned char* bytes = nullptr;  // `size` usable bytes
    std::size_t size = 0;
    Guard guard = Guard::kAfter;
    void* mapping = nullptr;
    std::size_t dataPages = 0;       // accessible pages of the mapping
};

// A buffer of `size` bytes (0 allowed) holding a copy of `source` (may be
// null: the bytes are then zero). Aborts when the system gives no memory.
// Released mappings are kept per thread and reused, so tests can make
// millions of them.
GuardedBuffer AllocateGuarded(const unsigned char* source, std::size_t size, Guard guard = Guard::kAfter);
void ReleaseGuarded(GuardedBuffer& buffer);

}  // namespace inkband::test
