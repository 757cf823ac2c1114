/*
 * Tells a file's format from its first eight bytes, whatever its name says. An unrecognised file
 * is still a success, with the kind kUnknown; false is kept for a path that cannot be opened or
 * read.
 */
#include "printpath/sources/input_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/whole_io.h"

namespace inkband::printpath {

namespace {

// The magic's length is passed in because some contain zero bytes, where strlen() would stop
// early: "MM\0*" would count as 2. A file shorter than the magic does not match.
bool StartsWith(const unsigned char* bytes, std::size_t length, const char* magic, std::size_t magicLength) {
    return length >= magicLength && std::memcmp(bytes, magic, magicLength) == 0;
}

}  // namespace

bool DetectInputKind(const std::string& path, InputKind& kind, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // A directory can be opened for reading, so it is caught here and reported with the usual
    // message.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    unsigned char bytes[8] = {};
    const ssize_t length = system::ReadSome(fd, bytes, sizeof bytes);
    // Saved at once, since close() may change errno.
    const int readError = errno;
    close(fd);
    if (length < 0) {
        error = "cannot read " + path + ": " + std::strerror(readError);
        return false;
    }
    const auto size = static_cast<std::size_t>(length);
    // Stays so for an empty file, where no magic fits.
    kind = InputKind::kUnknown;
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) {
        kind = InputKind::kPng;
    } else if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3)) {
        kind = InputKind::kJpeg;
    } else if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4)) {
        kind = InputKind::kTiff;
    } else if (StartsWith(bytes, size, "%PDF", 4)) {
        kind = InputKind::kPdf;
    } else if (StartsWith(bytes, size, "%!", 2) || StartsWith(bytes, size, "\x04%!", 3)) {
        kind = InputKind::kPostScript;
    } else {
        // CUPS raster v1, v2, v3 and PWG raster, in either byte order.
        static const char* const kSyncWords[] = {"RaSt", "tSaR", "RaS2", "2SaR", "RaS3", "3SaR"};
        for (const char* sync : kSyncWords) {
            // No break is needed: the words are distinct and equally long, so at most one matches.
            if (StartsWith(bytes, size, sync, 4)) kind = InputKind::kRaster;
        }
    }
    return true;
}

const char* InputKindName(InputKind kind) {
    switch (kind) {
        case InputKind::kPng: return "PNG";
        case InputKind::kJpeg: return "JPEG";
        case InputKind::kTiff: return "TIFF";
        case InputKind::kPdf: return "PDF";
        case InputKind::kPostScript: return "PostScript";
        case InputKind::kRaster: return "CUPS raster";
        case InputKind::kUnknown: break;
    }
    return "unknown";
}

}  // namespace inkband::printpath
