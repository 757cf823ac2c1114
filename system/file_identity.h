// Which file a path names, for telling two paths of one file apart from two
// files: the same device and inode, whatever the names (links, "./", another
// spelling).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace inkband::system {

struct FileIdentity {
    bool exists = false;
    bool regular = false;  // a regular file (not a folder, device or pipe)
    bool folder = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

// What stat says of `path` (following links); exists is false when it
// names nothing.
FileIdentity IdentityOf(const std::string& path);

// Whether two identities are of one existing file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Up to `count` bytes from the start of the file at `path` into `bytes`;
// their number, or -1 when it cannot be read.
long ReadFileStart(const std::string& path, unsigned char* bytes, std::size_t count);

}  // namespace inkband::system
