/*
 * Copies standard input to a named temporary file whose lifetime is tied to the caller's
 * SpooledInput, since destroying that object unlinks the path.
 */
#include "cups-filters/spooled_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/whole_io.h"

namespace inkband::filter {

SpooledInput::~SpooledInput() {
    if (!path.empty()) unlink(path.c_str());
}

bool SpoolStandardInput(const std::string& stem, const std::string& what, SpooledInput& spooled, std::string& error) {
    std::string path;
    const int fd = system::MakeTemporaryFile(stem, path);
    if (fd < 0) {
        error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return false;
    }
    // Handed over before the copy starts, so a copy that fails halfway still leaves its partial
    // file to the destructor.
    spooled.path = path;
    const system::CopyEnd end = system::CopyAll(STDIN_FILENO, fd);
    // Saved here because close() may overwrite errno before the message is built.
    const int reason = errno;
    close(fd);
    if (end != system::CopyEnd::kDone) {
        error = "cannot spool " + what + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

}  // namespace inkband::filter
