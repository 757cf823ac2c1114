/*
 * Maps whole pages for the data plus one more page, takes all access away from that last page, and
 * places the bytes so that they end where it begins. Release needs the mapping's start and size,
 * so both travel with the buffer, which has no destructor and must be released by hand.
 */
#include "jobs/guarded_buffer.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace inkband::jobs {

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

}  // namespace

GuardedBuffer AllocateGuarded(const unsigned char* source, std::size_t size) {
    const std::size_t page = PageSize();
    // Rounds up to whole pages: with 4096-byte pages, 4097 bytes take two and 0 bytes take none,
    // leaving only the guard page.
    const std::size_t dataPages = (size + page - 1) / page;
    GuardedBuffer buffer;
    buffer.size = size;
    buffer.mappingSize = (dataPages + 1) * page;
#ifdef _WIN32
    buffer.mapping = VirtualAlloc(nullptr, buffer.mappingSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    if (buffer.mapping == nullptr ||
        !VirtualProtect(static_cast<unsigned char*>(buffer.mapping) + dataPages * page, page, PAGE_NOACCESS, &old)) {
        std::abort();
    }
#else
    buffer.mapping = mmap(nullptr, buffer.mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer.mapping == MAP_FAILED ||
        mprotect(static_cast<unsigned char*>(buffer.mapping) + dataPages * page, page, PROT_NONE) != 0) {
        std::abort();
    }
#endif
    // 100 bytes in one 4096-byte page start at offset 3996, so the start has no particular
    // alignment.
    buffer.bytes = static_cast<unsigned char*>(buffer.mapping) + dataPages * page - size;
    if (size > 0) std::memcpy(buffer.bytes, source, size);
    return buffer;
}

void ReleaseGuarded(GuardedBuffer& buffer) {
    if (buffer.mapping == nullptr) return;
#ifdef _WIN32
    VirtualFree(buffer.mapping, 0, MEM_RELEASE);
#else
    munmap(buffer.mapping, buffer.mappingSize);
#endif
    // Clearing the fields makes a second release of the same object do nothing.
    buffer = GuardedBuffer{};
}

}  // namespace inkband::jobs
