// Allocation and release: every buffer and record the module owns comes from
// here. Windows: GlobalAlloc(GMEM_FIXED, with GMEM_ZEROINIT for zero-filled
// memory) and GlobalFree; elsewhere calloc or malloc, and free.
#pragma once

#include <cstddef>

namespace inkband {

// Returns `bytes` zero-filled bytes, or null when memory runs out or `bytes`
// is 0.
void* AllocateZeroed(std::size_t bytes) noexcept;

// Returns `bytes` bytes that hold anything, or null when memory runs out or
// `bytes` is 0: for buffers that are written before they are read, where
// zero-filling would only cost time.
void* AllocateBytes(std::size_t bytes) noexcept;

// Releases memory from AllocateZeroed or AllocateBytes; null is ignored.
void Release(void* memory) noexcept;

// Typed helpers for records.
template <typename T>
T* AllocateRecords(std::size_t count) noexcept {
    return static_cast<T*>(AllocateZeroed(sizeof(T) * count));
}

// Releases `pointer` and sets it to null.
template <typename T>
void ReleaseAndClear(T*& pointer) noexcept {
    Release(pointer);
    pointer = nullptr;
}

}  // namespace inkband
