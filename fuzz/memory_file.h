// Bytes as a file that code which opens files by name can read: an
// anonymous file in memory, named by its descriptor's entry under
// /proc/self/fd and gone when closed. The image sources read files by path;
// the image input target hands them the fuzz input this way, and the seed
// maker has libtiff write into one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace inkband::fuzz {

class MemoryFile {
public:
    // A file holding `bytes`; ok() is false when the system gives none.
    explicit MemoryFile(std::span<const unsigned char> bytes = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // A name that opens the file anew, from its first byte.
    const std::string& path() const { return path_; }
    // What the file holds now.
    std::vector<unsigned char> Bytes() const;

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace inkband::fuzz
