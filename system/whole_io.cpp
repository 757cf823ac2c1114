/*
 * Wraps read and write so that an interrupted call is repeated, and builds the whole-input copy on
 * those wrappers.
 */
#include "system/whole_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace inkband::system {

ssize_t ReadSome(int fd, void* buffer, std::size_t length) {
    ssize_t got = 0;
    do {
        got = read(fd, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool WriteAll(int fd, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
    // remaining 6.
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

CopyEnd CopyAll(int from, int to, const volatile std::sig_atomic_t* stop) {
    unsigned char buffer[65536];
    for (;;) {
        // The flag is checked before each read, so a block already read is written in full before
        // the copy stops.
        if (stop != nullptr && *stop != 0) return CopyEnd::kStopped;
        const ssize_t got = ReadSome(from, buffer, sizeof buffer);
        if (got == 0) return CopyEnd::kDone;
        if (got < 0) return CopyEnd::kReadFailed;
        if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) return CopyEnd::kWriteFailed;
    }
}

int MakeTemporaryFile(const std::string& stem, std::string& path) {
    const char* folder = std::getenv("TMPDIR");
    path = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") + "/" + stem + ".XXXXXX";
    // mkostemp replaces the six X characters inside `path` itself, which is how the caller learns
    // the final name.
    return mkostemp(path.data(), O_CLOEXEC);
}

}  // namespace inkband::system
