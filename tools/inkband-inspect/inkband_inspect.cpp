// inkband-inspect: whether a printer stream is one whole job that obeys the
// wire format, what each page holds, and optionally a picture of each page,
// or how far its first page is from a reference rendering (--compare).
// Exit status: 0 a complete job; 1 a stream that is not one (broken,
// incomplete or empty), the verdict naming the offset; 2 a command line or a
// file that cannot be used.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "inspection/inspection.h"
#include "inspection/page_compare.h"
#include "inspection/png_file.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"

namespace {

// The same name starts every message on standard error and stands in the help and version texts.
constexpr const char* kName = "inkband-inspect";

// Returns 2, the status for a command line or file that cannot be used, so main can end with
// return Problem(...) in one statement.
int Problem(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kName, what.c_str());
    return 2;
}

// The first page's colour picture, held whole for the comparison; refused
// when its size does not match the reference's.
class PageHolder : public inkband::inspect::PictureRows {
public:
    // The reference is kept by reference, not copied: it must be filled before Begin reads its
    // size and must outlive this object. In main it is declared and loaded first.
    PageHolder(const inkband::inspect::RgbPicture& reference, bool indexed) : reference_(reference), indexed_(indexed) {}

    // Checks run before any memory is reserved, and begun is set last, so a refused page leaves it
    // false. On refusal the reason goes into error and page stays as it was.
    bool Begin(const inkband::inspect::PagePlan& plan, int64_t width, int64_t height, std::string& error) override {
        std::string mismatch = inkband::inspect::SizeMismatch(width, height, reference_.width, reference_.height);
        if (!mismatch.empty()) {
            error = "cannot compare page " + std::to_string(plan.number) + " with the reference: " + mismatch;
            // The hint is added only when no index was given, because then a size mismatch may
            // come from where the picture was cut rather than from a wrong reference.
            if (!indexed_) {
                error += " (without --index a page's picture ends at its widest ink and its last band: give the page "
                         "index)";
            }
            return false;
        }
        // Dividing the limit avoids the overflow that width * height could bring, and std::max
        // keeps a height of 0 from dividing by zero. With a limit of 100 and a height of 30 the
        // quotient is 3: a width of 3 (90 pixels) passes, 4 (120 pixels) is refused.
        if (width > inkband::inspect::kMaxComparePixels / std::max<int64_t>(height, 1)) {
            error = "cannot compare page " + std::to_string(plan.number) + ": it is " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels, more than the " +
                    std::to_string(inkband::inspect::kMaxComparePixels) + " a comparison takes";
            return false;
        }
        page.width = width;
        page.height = height;
        page.rgb.clear();
        // Three bytes a pixel, reserved at once so that Row appends without moving the picture.
        // The check above bounds the product.
        page.rgb.reserve(static_cast<std::size_t>(width * height * 3));
        begun = true;
        return true;
    }
    // Reads exactly page.width * 3 bytes from rgb and appends them, so Begin must have set the
    // width, and rows must come in picture order: no row number is passed that could put them
    // right.
    bool Row(const uint8_t* rgb, std::string&) override {
        page.rgb.insert(page.rgb.end(), rgb, rgb + page.width * 3);
        return true;
    }
    bool End(std::string&) override { return true; }

    inkband::inspect::RgbPicture page;
    // Tells main whether there is a picture to compare; it stays false when Begin is not called or
    // refuses the page.
    bool begun = false;

private:
    const inkband::inspect::RgbPicture& reference_;
    bool indexed_;
};

// Rounds for the JSON, where the value stays a number: 1.234 becomes 123.4, then 123, then 1.23.
double Hundredths(double value) { return std::round(value * 100) / 100; }

// Text for the sentences, with two decimals even when they are zeros: 1.5 gives "1.50".
std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The nested braces are pairs that begin with a string, which nlohmann::json turns into an object
// rather than an array.
nlohmann::json SummaryJson(const inkband::inspect::DeltaSummary& summary) {
    return {{"pixels", summary.pixels},
            {"mean", Hundredths(summary.mean)},
            {"p95", Hundredths(summary.p95)},
            {"max", Hundredths(summary.max)}};
}

// The comparison in words, then its figures as one line of JSON.
void Report(const inkband::inspect::Comparison& c, const inkband::inspect::RgbPicture& page,
            const inkband::inspect::RgbPicture& reference, const std::string& referencePath, double dpi,
            bool dpiStated) {
    // The sign picks the word and the number is printed without it: -3 gives "3 pixels left", 3
    // gives "3 pixels right". Zero takes the plus word.
    auto side = [](int64_t value, const char* plus, const char* minus) {
        return std::to_string(value < 0 ? -value : value) + " " + (value < 0 ? minus : plus);
    };
    std::cout << "compare: page 1, " << page.width << " x " << page.height << " pixels, against " << referencePath
              << ", " << reference.width << " x " << reference.height << " pixels, at " << dpi << " dpi ("
              << (dpiStated ? "as the reference states" : "--dpi") << ")\n";
    std::cout << "compare: the print lies " << side(c.offsetX, "pixels right", "pixels left") << " and "
              << side(c.offsetY, "down", "up") << " of the reference (searched within +-" << c.windowX << " x +-"
              << c.windowY << " pixels" << (c.atWindowEdge ? "; the best is at the window's edge, the shift may be larger" : "")
              << ")\n";
    // Share of the page's pixels counted as inked, in percent: 250 of 1000 gives 25. A page of no
    // pixels gives 0 instead of a division by zero.
    const double inkedPart = c.page.pixels > 0 ? 100.0 * static_cast<double>(c.inked.pixels) / static_cast<double>(c.page.pixels) : 0;
    std::cout << "compare: colour difference (CIEDE2000) after a blur of " << Figure(c.sigma)
              << " pixels (one minute of arc at " << inkband::inspect::kViewingDistanceMm << " mm): over the page mean "
              << Figure(c.page.mean) << ", 95th percentile " << Figure(c.page.p95) << ", largest " << Figure(c.page.max)
              << "; over the inked part (" << Figure(inkedPart) << " % of the page) mean " << Figure(c.inked.mean)
              << ", 95th percentile " << Figure(c.inked.p95) << "\n";
    const nlohmann::json figures = {
        {"compare",
         {{"page", 1},
          {"reference", referencePath},
          {"width", page.width},
          {"height", page.height},
          {"referenceWidth", reference.width},
          {"referenceHeight", reference.height},
          {"dpi", dpi},
          {"offset", {{"x", c.offsetX}, {"y", c.offsetY}}},
          {"window", {{"x", c.windowX}, {"y", c.windowY}}},
          {"atWindowEdge", c.atWindowEdge},
          {"blurSigma", Hundredths(c.sigma)},
          {"viewingDistanceMm", inkband::inspect::kViewingDistanceMm},
          {"deltaE", "CIEDE2000"},
          {"whole", SummaryJson(c.page)},
          {"inked", SummaryJson(c.inked)}}}};
    // dump() without an indent keeps the whole object on one line, so a script can pick it out
    // from the lines of prose.
    std::cout << figures.dump() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Checks a printer stream against the wire format and says whether it is one complete job: a job header "
        "before anything else, every band and command whole, the last page ended. Describes each page and can "
        "write a picture of it.\n"
        "Exit status: 0 a complete job, 1 a stream that is not one, 2 a command line or file that cannot be used.",
        kName};
    // CLI11 writes the parsed values into these variables through references, so they must outlive
    // the Parse call. The values set here stand when an option is absent.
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
    // Excluded with --index because the index itself says whether the job is a form-feed job, and
    // the two could contradict each other.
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
                              // A CLI11 validator accepts by returning an empty string; other text
                              // is the error shown. The length is tested first, so value[0] is
                              // read only from a one-character value.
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
    std::string comparePath;
    // 0 means not given: the option's range starts at 1, so a user cannot enter it. The later
    // tests of dpi rely on this.
    int dpi = 0;
    // Excludes --png because both fill the one options.pictures, and the comparison would replace
    // the picture folder's settings.
    auto* compare =
        app.add_option("--compare", comparePath,
                       "How far the first page is from a reference rendering of it (a PNG at the page's resolution): "
                       "the placement offset and the colour difference after a blur of reading distance; needs "
                       "--index or --entry")
            ->type_name("REFERENCE.png")
            ->excludes(png);
    inkband::cli::AddWholeNumber(app, "--dpi", dpi, 1, 100000,
                                 "With --compare, the page's resolution (default: the reference's own, if it states one)")
        ->needs(compare);
    (void)formFeedFlag;

    // A negative status means go on; zero or more is the exit status to end with.
    if (const int status = inkband::cli::Parse(app, argc, argv); status >= 0) return status;
    // An empty folder name must be refused here, since further down an empty pngFolder means that
    // --png was not given and no pictures would be written.
    if (png->count() > 0 && pngFolder.empty()) return Problem("--png: '' names no folder");
    // Tested by hand because either option will do, while CLI11's needs() would demand each one
    // named.
    if (png->count() > 0 && index->count() == 0 && entry->count() == 0) {
        return Problem("--png needs --index or --entry: the stream does not carry the planes' bit depths and packing");
    }

    if (compare->count() > 0 && comparePath.empty()) return Problem("--compare: '' names no file");
    if (compare->count() > 0 && index->count() == 0 && entry->count() == 0) {
        return Problem("--compare needs --index or --entry: the stream does not carry the planes' bit depths and packing");
    }

    std::string error;
    inkband::inspect::RgbPicture reference;
    // The reference is read before the stream is opened, so an unusable one ends the run before
    // any report is printed.
    if (!comparePath.empty()) {
        if (!inkband::inspect::ReadPng(comparePath, inkband::inspect::kMaxComparePixels, reference, error)) {
            return Problem("--compare: " + error);
        }
        // Past this point at least one of the two resolutions is positive, which the choice made
        // before the comparison depends on.
        if (dpi == 0 && reference.dpi <= 0) {
            return Problem("--compare needs the page's resolution for the blur: " + comparePath +
                           " states none; give --dpi N");
        }
    }
    // Stays empty without --index. Inspect gets a pointer into it, so it must live until the
    // inspection is over.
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
    // The validator has already limited the value to one known letter, so its first character is
    // enough for the lookup.
    options.entry = entryLetter.empty() ? nullptr : inkband::kit::FindCatalogEntry(entryLetter[0]);
    if (!pngFolder.empty()) options.pictures = inkband::inspect::PictureOptions{pngFolder, planes, scale};
    // Built even without --compare, but then it is not attached to the options and stays unused.
    PageHolder holder(reference, pageIndex.has_value());
    if (!comparePath.empty()) {
        // Fresh picture options with no folder set: the rows go to the holder, and only for page
        // 1.
        options.pictures = inkband::inspect::PictureOptions{};
        options.pictures->rows = &holder;
        options.pictures->onlyPage = 1;
    }

    const inkband::inspect::InspectResult result = inkband::inspect::Inspect(*source, options, std::cout);
    // Compared only when the whole stream proved complete; for any other verdict the holder's
    // picture may be partial, and the exit status alone reports the outcome.
    if (result.verdict == inkband::inspect::Verdict::kComplete && !comparePath.empty()) {
        // A complete job can still end with status 2 here, when its first page gave no picture.
        if (!holder.begun) return Problem("cannot compare: page 1 has no pixels to picture");
        // A resolution given with --dpi wins over the one the reference states.
        const double resolution = dpi > 0 ? dpi : reference.dpi;
        const inkband::inspect::Comparison comparison =
            inkband::inspect::ComparePictures(holder.page, reference, resolution);
        Report(comparison, holder.page, reference, comparePath, resolution, dpi == 0);
    }
    // Pushes the report out before a message may go to standard error, so the two keep their order
    // when both reach the same terminal.
    std::cout.flush();
    switch (result.verdict) {
        case inkband::inspect::Verdict::kComplete: return 0;
        case inkband::inspect::Verdict::kIncomplete:
        case inkband::inspect::Verdict::kBroken: return 1;
        // Leaves the switch for the return below, which prints the result's message and gives
        // status 2.
        case inkband::inspect::Verdict::kFailed: break;
    }
    return Problem(result.message);
}
