/*
 * Copies the given bytes into an anonymous memory file and holds its descriptor until destruction.
 * A failure to create or fill the file leaves the object with no descriptor and an empty path.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkband::fuzz {

MemoryFile::MemoryFile(std::span<const unsigned char> bytes) {
    const int fd = memfd_create("inkband-fuzz", MFD_CLOEXEC);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            return;
        }
        written += static_cast<std::size_t>(n);
    }
    // Set only after every byte is written, so ok() is never true for a partly filled file.
    fd_ = fd;
    path_ = "/proc/self/fd/" + std::to_string(fd);
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0) close(fd_);
}

std::vector<unsigned char> MemoryFile::Bytes() const {
    struct stat info;
    if (fd_ < 0 || fstat(fd_, &info) != 0) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t read = 0;
    while (read < bytes.size()) {
        // pread takes its own offset, so reading back neither depends on the descriptor's position
        // nor moves it.
        const ssize_t n = pread(fd_, bytes.data() + read, bytes.size() - read, static_cast<off_t>(read));
        if (n <= 0) break;
        read += static_cast<std::size_t>(n);
    }
    bytes.resize(read);
    return bytes;
}

}  // namespace inkband::fuzz
