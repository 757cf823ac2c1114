#include "support/guarded_buffer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace inkband::test {

namespace {

std::size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// A mapping of `dataPages` accessible pages and one inaccessible page, after
// them or before them.
struct Mapping {
    void* base = nullptr;
    std::size_t dataPages = 0;
    Guard guard = Guard::kAfter;
};

Mapping MapGuarded(std::size_t dataPages, Guard guard, std::size_t page) {
    Mapping mapping{nullptr, dataPages, guard};
    const std::size_t total = (dataPages + 1) * page;
    const std::size_t guardOffset = guard == Guard::kAfter ? dataPages * page : 0;
#ifdef _WIN32
    mapping.base = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    if (mapping.base == nullptr ||
        !VirtualProtect(static_cast<unsigned char*>(mapping.base) + guardOffset, page, PAGE_NOACCESS, &old)) {
        std::abort();
    }
#else
    mapping.base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping.base == MAP_FAILED ||
        mprotect(static_cast<unsigned char*>(mapping.base) + guardOffset, page, PROT_NONE) != 0) {
        std::abort();
    }
#endif
    return mapping;
}

void Unmap(const Mapping& mapping, std::size_t page) {
#ifdef _WIN32
    (void)page;
    VirtualFree(mapping.base, 0, MEM_RELEASE);
#else
    munmap(mapping.base, (mapping.dataPages + 1) * page);
#endif
}

// Released mappings of this thread, for reuse; a few, so that memory stays
// small.
struct MappingCache {
    std::vector<Mapping> free;
    ~MappingCache() {
        const std::size_t page = PageSize();
        for (const Mapping& mapping : free) Unmap(mapping, page);
    }
};
thread_local MappingCache cache;
constexpr std::size_t kCachedMappings = 16;

Mapping TakeMapping(std::size_t dataPages, Guard guard, std::size_t page) {
    for (std::size_t i = 0; i < cache.free.size(); ++i) {
        if (cache.free[i].dataPages == dataPages && cache.free[i].guard == guard) {
            const Mapping mapping = cache.free[i];
            cache.free.erase(cache.free.begin() + static_cast<std::ptrdiff_t>(i));
            return mapping;
        }
    }
    return MapGuarded(dataPages, guard, page);
}

}  // namespace

GuardedBuffer AllocateGuarded(const unsigned char* source, std::size_t size, Guard guard) {
    const std::size_t page = PageSize();
    const std::size_t dataPages = size == 0 ? 1 : (size + page - 1) / page;
    const Mapping mapping = TakeMapping(dataPages, guard, page);
    GuardedBuffer buffer;
    buffer.size = size;
    buffer.guard = guard;
    buffer.mapping = mapping.base;
    buffer.dataPages = dataPages;
    unsigned char* base = static_cast<unsigned char*>(mapping.base);
    buffer.bytes = guard == Guard::kAfter ? base + dataPages * page - size : base + page;
    if (size > 0) {
        if (source != nullptr) {
            std::memcpy(buffer.bytes, source, size);
        } else {
            std::memset(buffer.bytes, 0, size);
        }
    }
    return buffer;
}

void ReleaseGuarded(GuardedBuffer& buffer) {
    if (buffer.mapping == nullptr) return;
    const Mapping mapping{buffer.mapping, buffer.dataPages, buffer.guard};
    if (cache.free.size() < kCachedMappings) {
        cache.free.push_back(mapping);
    } else {
        Unmap(mapping, PageSize());
    }
    buffer = GuardedBuffer{};
}

}  // namespace inkband::test
