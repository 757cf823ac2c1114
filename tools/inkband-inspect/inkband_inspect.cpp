// inkband-inspect: whether a printer stream is one whole job that obeys the
// wire format, what each page holds, and optionally a picture of each page.
// Exit status: 0 a complete job; 1 a stream that is not one (broken,
// incomplete or empty), the verdict naming the offset; 2 a command line or a
// file that cannot be used.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "inspection/inspection.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"

namespace {

constexpr const char* kName = "inkband-inspect";

int Problem(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kName, what.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Checks a printer stream against the wire format and says whether it is one complete job: a job header "
        "before anything else, every band and command whole, the last page ended. Describes each page and can "
        "write a picture of it.\n"
        "Exit status: 0 a complete job, 1 a stream that is not one, 2 a command line or file that cannot be used.",
        kName};
    std::string streamPath;
    std::string indexPath;
    std::string entryLetter;
    std::string pngFolder;
    bool formFeed = false;
    bool planes = false;
    int scale = 1;

    app.set_version_flag("--version", std::string(kName) + " " + INKBAND_VERSION);
    app.add_option("FILE", streamPath, "The printer stream")->required();
    auto* index = app.add_option("--index", indexPath,
                                 "The page index written beside the stream (JSON): where each page begins, its mode "
                                 "entry, width and lines; it says whether the job is a form-feed job")
                      ->type_name("FILE");
    auto* formFeedFlag =
        app.add_flag("--form-feed", formFeed,
                     "The stream is a form-feed job (without --index its pages cannot be told apart)")
            ->excludes(index);
    auto* entry = app.add_option("--entry", entryLetter,
                                 "The mode entry of every page, A to N (inkband-modes lists them): the planes' bit "
                                 "depths and packing for pictures; the stream is held against it")
                      ->type_name("LETTER")
                      ->excludes(index)
                      ->check(CLI::Validator(
                          [](std::string& value) {
                              return value.size() == 1 && inkband::kit::FindCatalogEntry(value[0]) != nullptr
                                         ? std::string()
                                         : "'" + value + "' is no mode entry (A to N)";
                          },
                          "A..N"));
    auto* png = app.add_option("--png", pngFolder,
                               "Write a colour picture of each page into DIR (made when missing), the planes in their "
                               "inks on white paper; needs --index or --entry")
                    ->type_name("DIR");
    app.add_flag("--planes", planes, "With --png, also one greyscale picture per plane")->needs(png);
    inkband::cli::AddWholeNumber(app, "--scale", scale, 1, 1000,
                                 "With --png, shrink the pictures N times each way (1 to 1000)")
        ->needs(png);
    (void)formFeedFlag;

    if (const int status = inkband::cli::Parse(app, argc, argv); status >= 0) return status;
    if (png->count() > 0 && pngFolder.empty()) return Problem("--png: '' names no folder");
    if (png->count() > 0 && index->count() == 0 && entry->count() == 0) {
        return Problem("--png needs --index or --entry: the stream does not carry the planes' bit depths and packing");
    }

    std::string error;
    std::optional<inkband::kit::PageIndex> pageIndex;
    if (!indexPath.empty()) {
        pageIndex.emplace();
        if (!inkband::kit::ReadPageIndex(indexPath, *pageIndex, error)) return Problem(error);
    }
    const std::unique_ptr<inkband::inspect::ByteSource> source = inkband::inspect::OpenStreamFile(streamPath, error);
    if (source == nullptr) return Problem(error);

    inkband::inspect::InspectOptions options;
    options.name = streamPath;
    options.index = pageIndex ? &*pageIndex : nullptr;
    options.formFeed = formFeed;
    options.entry = entryLetter.empty() ? nullptr : inkband::kit::FindCatalogEntry(entryLetter[0]);
    if (!pngFolder.empty()) options.pictures = inkband::inspect::PictureOptions{pngFolder, planes, scale};

    const inkband::inspect::InspectResult result = inkband::inspect::Inspect(*source, options, std::cout);
    std::cout.flush();
    switch (result.verdict) {
        case inkband::inspect::Verdict::kComplete: return 0;
        case inkband::inspect::Verdict::kIncomplete:
        case inkband::inspect::Verdict::kBroken: return 1;
        case inkband::inspect::Verdict::kFailed: break;
    }
    return Problem(result.message);
}
