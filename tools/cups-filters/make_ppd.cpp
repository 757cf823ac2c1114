// make-inkband-ppd: writes the print queue's PPD (the build runs it).
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cups-filters/ppd_text.h"

// Builds the whole PPD in memory, then writes it with a single fwrite. Ends with 0 on success, 1
// when the file cannot be written, and the status from cli::Parse after --help, --version or a
// usage error.
int main(int argc, char** argv) {
    std::string output;
    CLI::App app("Writes the inkband print queue's PPD.", "make-inkband-ppd");
    app.set_version_flag("--version", std::string("make-inkband-ppd ") + INKBAND_VERSION);
    app.add_option("output", output, "The PPD file to write")->required();
    const int parsed = inkband::cli::Parse(app, argc, argv);
    if (parsed >= 0) return parsed;
    const std::string text = inkband::filter::QueuePpd(INKBAND_VERSION);
    std::FILE* file = std::fopen(output.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs after a short write too. Its result counts because
    // buffered bytes may fail to be written only at this point.
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "make-inkband-ppd: %s\n", inkband::cli::FileError("write", output).c_str());
        return 1;
    }
    return 0;
}
