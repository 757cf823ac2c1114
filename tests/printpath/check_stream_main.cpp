// inkband-check-stream: decodes a printer stream file with the project's
// decoder and checks its page count, for the tests that print through the
// tools and through a CUPS server.
//   inkband-check-stream STREAM [--index INDEX] [--pages N]
// With an index the pages start where it says; without one a standard job's
// pages are counted by their job headers.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "decoder/stream_decoder.h"
#include "kit/page_index.h"

int main(int argc, char** argv) {
    std::string streamPath, indexPath;
    int pages = -1;
    CLI::App app("Decodes a printer stream and checks its pages.", "inkband-check-stream");
    app.add_option("stream", streamPath, "The stream file")->required();
    app.add_option("--index", indexPath, "Its page index");
    inkband::cli::AddWholeNumber(app, "--pages", pages, 0, 100000, "The pages it must hold");
    const int parsed = inkband::cli::Parse(app, argc, argv);
    if (parsed >= 0) return parsed;

    std::ifstream file(streamPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s\n", inkband::cli::FileError("read", streamPath).c_str());
        return 1;
    }
    const std::vector<unsigned char> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::size_t> starts;
    inkband::kit::PageIndex index;
    if (!indexPath.empty()) {
        std::string error;
        if (!inkband::kit::ReadPageIndex(indexPath, index, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const auto& page : index.pages) starts.push_back(page.offset);
    }
    const inkband::decoder::StreamDecode decoded = inkband::decoder::DecodeStream(stream.data(), stream.size(), starts);
    if (!decoded.ok) {
        std::fprintf(stderr, "%s: byte %zu: %s\n", streamPath.c_str(), decoded.errorOffset, decoded.error.c_str());
        return 1;
    }
    const long long found = indexPath.empty() ? decoded.stats.jobHeaders : static_cast<long long>(decoded.pages.size());
    std::printf("%s: %zu bytes, %lld page(s), %lld bands sent, %lld skipped\n", streamPath.c_str(), stream.size(), found,
                static_cast<long long>(decoded.stats.bandsSent), static_cast<long long>(decoded.stats.bandsSkipped));
    if (stream.empty()) {
        std::fprintf(stderr, "%s is empty\n", streamPath.c_str());
        return 1;
    }
    if (pages >= 0 && found != pages) {
        std::fprintf(stderr, "%s holds %lld page(s), not %d\n", streamPath.c_str(), found, pages);
        return 1;
    }
    return 0;
}
