/*
 * Identifies files by what stat reports rather than by path text, and reads the first bytes of a
 * file.
 */
#include "system/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/whole_io.h"

namespace inkband::system {

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return identity;
    identity.exists = true;
    identity.regular = S_ISREG(info.st_mode);
    identity.folder = S_ISDIR(info.st_mode);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    // An inode number is unique only within its device, so both must match. Two missing paths are
    // not the same file, although their zero fields agree.
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

long ReadFileStart(const std::string& path, unsigned char* bytes, std::size_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t got = 0;
    // One read may return less than asked, as from a pipe, so reading goes on until `count` bytes
    // or the end; a shorter file gives a smaller count.
    while (got < count) {
        const ssize_t read = ReadSome(fd, bytes + got, count - got);
        if (read < 0) {
            close(fd);
            return -1;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    close(fd);
    return static_cast<long>(got);
}

}  // namespace inkband::system
