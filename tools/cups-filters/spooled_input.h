// A filter's input when it must be read by name: standard input copied to
// a temporary file (Ghostscript reads PDF only from a file, the image
// sources open their image by path), removed however the filter ends.
#pragma once

#include <string>

namespace inkband::filter {

struct SpooledInput {
    std::string path;  // empty: nothing spooled
    SpooledInput() = default;
    ~SpooledInput();
    SpooledInput(const SpooledInput&) = delete;
    SpooledInput& operator=(const SpooledInput&) = delete;
};

// Copies standard input to a temporary file named from `stem` in TMPDIR,
// whose path becomes `spooled.path`; false with `error` (`what` names the
// input: "the document", "the image").
bool SpoolStandardInput(const std::string& stem, const std::string& what, SpooledInput& spooled, std::string& error);

}  // namespace inkband::filter
