/*
 * Writes the printer stream to a borrowed descriptor or to a file. A file sink goes through Open,
 * Write and then Commit or Discard; its descriptor and temporary name record what is still to be
 * cleaned up, and both are cleared as soon as that duty ends.
 */
#include "printpath/job/stream_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/whole_io.h"

namespace inkband::printpath {

bool DescriptorSink::Write(const unsigned char* data, std::size_t length) {
    if (system::WriteAll(fd_, data, length)) return true;
    return Fail("cannot write " + name_ + ": " + std::strerror(errno));
}

FileSink::FileSink(std::string path) : path_(std::move(path)) {}

FileSink::~FileSink() { Discard(); }

bool FileSink::Open() {
    struct stat existing;
    if (stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) return Fail("cannot write " + path_ + ": " + std::strerror(EISDIR));
        // A device or a pipe: written as it is.
        fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) return Fail("cannot write " + path_ + ": " + std::strerror(errno));
        direct_ = true;
        return true;
    }
    const std::size_t slash = path_.rfind('/');
    // The temporary file shares the target's folder, so the later rename stays on one file system:
    // "out/a.prn" gives "out/.a.prn.XXXXXX".
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const std::string pattern = folder + "." + name + ".XXXXXX";
    // The buffer also holds the closing NUL, so 4095 characters is the longest pattern that fits.
    if (pattern.size() >= sizeof temporary_) return Fail("cannot write " + path_ + ": the name is too long");
    std::memcpy(temporary_, pattern.c_str(), pattern.size() + 1);
    fd_ = mkostemp(temporary_, O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        // No file was made, so Discard must find no name to unlink.
        temporary_[0] = '\0';
        return Fail("cannot write " + path_ + ": " + std::strerror(error));
    }
    // The finished file gets the permissions a new file would have.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one is put back at once.
    umask(mask);
    // mkostemp creates the file as 0600; a mask of 022 makes it 0644 here.
    fchmod(fd_, 0666 & ~mask);
    return true;
}

bool FileSink::Write(const unsigned char* data, std::size_t length) {
    if (fd_ < 0) return Fail("cannot write " + path_ + ": it is not open");
    if (system::WriteAll(fd_, data, length)) return true;
    return Fail("cannot write " + path_ + ": " + std::strerror(errno));
}

bool FileSink::Commit() {
    if (fd_ < 0) return Fail("cannot write " + path_ + ": it is not open");
    const int fd = fd_;
    // Cleared before the close, so that Discard cannot close the same descriptor twice.
    fd_ = -1;
    if (close(fd) != 0) {
        const int error = errno;
        Discard();
        return Fail("cannot write " + path_ + ": " + std::strerror(error));
    }
    if (direct_) return true;
    if (rename(temporary_, path_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Fail("cannot write " + path_ + ": " + std::strerror(error));
    }
    // The name is gone after the rename, so the destructor has nothing left to remove.
    temporary_[0] = '\0';
    return true;
}

// Can be called repeatedly; for a device or pipe it only closes, since no temporary name was set.
void FileSink::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (temporary_[0] != '\0') {
        unlink(temporary_);
        temporary_[0] = '\0';
    }
}

}  // namespace inkband::printpath
