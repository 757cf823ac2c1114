/*
 * Turns a byte source holding a printer stream into page descriptions, a verdict and, on request,
 * pictures. Bytes pass through a decoder, which reports to a JobCheck; finished pages come back
 * through a callback that describes them and notes a plan for painting. The verdict is read from
 * the decoder once the check has finished. Painting is a second pass with a new decoder and check,
 * so the source must be able to rewind and both passes must agree on the length.
 */
#include "inspection/inspection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "system/whole_io.h"

namespace inkband::inspect {

namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;

// Owns the descriptor it is given and closes it on destruction, so the caller must not close it
// too.
class FileSource : public ByteSource {
public:
    FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FileSource() override { ::close(fd_); }

    bool Read(unsigned char* buffer, std::size_t capacity, std::size_t& count, std::string& error) override {
        const ssize_t got = system::ReadSome(fd_, buffer, capacity);
        if (got < 0) {
            error = "cannot read " + path_ + ": " + std::strerror(errno);
            return false;
        }
        count = static_cast<std::size_t>(got);
        return true;
    }

    bool Rewind(std::string& error) override {
        // lseek returns the new position, so 0 is success. A pipe cannot seek: its stream can be
        // judged, but fails here when pictures are asked for.
        if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
        error = "cannot read " + path_ + " a second time: " + std::strerror(errno);
        return false;
    }

private:
    int fd_;
    std::string path_;
};

// Hands every event to the job check, then to the painter.
struct BothListeners : decoder::StreamListener {
    decoder::StreamListener& first;
    decoder::StreamListener& second;
    BothListeners(decoder::StreamListener& a, decoder::StreamListener& b) : first(a), second(b) {}

    void OnPageStart(std::size_t page, uint64_t offset) override {
        first.OnPageStart(page, offset);
        second.OnPageStart(page, offset);
    }
    void OnJobHeader(uint64_t offset, int linesPerBand) override {
        first.OnJobHeader(offset, linesPerBand);
        second.OnJobHeader(offset, linesPerBand);
    }
    void OnPlaneSet(uint64_t offset, const std::vector<unsigned char>& letters) override {
        first.OnPlaneSet(offset, letters);
        second.OnPlaneSet(offset, letters);
    }
    void OnRasterSkip(uint64_t offset, int bands) override {
        first.OnRasterSkip(offset, bands);
        second.OnRasterSkip(offset, bands);
    }
    void OnFormFeed(uint64_t offset) override {
        first.OnFormFeed(offset);
        second.OnFormFeed(offset);
    }
    void OnBandCommand(uint64_t offset, std::size_t planeIndex, unsigned char letter, int64_t band) override {
        first.OnBandCommand(offset, planeIndex, letter, band);
        second.OnBandCommand(offset, planeIndex, letter, band);
    }
    void OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) override {
        first.OnLine(letter, lineNumber, bytes, length);
        second.OnLine(letter, lineNumber, bytes, length);
    }
    void OnBandComplete(int64_t band) override {
        first.OnBandComplete(band);
        second.OnBandComplete(band);
    }
};

std::string Plural(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// pagesApart false means that the page borders are unknown and the summary covers the whole job.
void Describe(std::ostream& out, const PageSummary& page, bool pagesApart) {
    out << (pagesApart ? "page " + std::to_string(page.number) : std::string("the job")) << ": offset " << page.offset
        << ", " << Plural(static_cast<int64_t>(page.bytes), "byte", "bytes");
    if (page.entry != nullptr) out << ", entry " << page.entry->letter;
    // A negative width means that no size was given for the page; lines is then left out with it.
    if (page.width >= 0) out << ", " << page.width << " x " << page.lines << " pixels";
    out << "; " << Plural(page.bandsSent, "band", "bands") << " sent, " << page.bandsSkipped << " skipped in "
        << Plural(page.skipCommands, "raster skip", "raster skips") << ", " << Plural(page.planeSets, "plane set", "plane sets");
    if (page.formFeed) out << "; its form feed at offset " << *page.formFeed;
    if (page.linesWithData.empty()) {
        out << "; blank\n";
        return;
    }
    out << "; lines with data:";
    for (const auto& [letter, lines] : page.linesWithData) out << " " << kit::PlaneName(letter) << " " << lines;
    out << "\n";
}

std::string JobDescription(const JobSummary& job, const decoder::StreamStats& stats) {
    std::string text;
    // Tested first: a job without pages is also marked as a form-feed job with pages apart, and
    // would otherwise be described as one of 0 pages.
    if (job.noPages) return "a form-feed job that printed no page, " + Plural(static_cast<int64_t>(job.bytes), "byte", "bytes");
    if (job.kind == JobKind::kStandard) {
        text = "a standard job of " + Plural(static_cast<int64_t>(job.pages), "page", "pages");
    } else if (job.pagesApart) {
        text = "a form-feed job of " + Plural(static_cast<int64_t>(job.pages), "page", "pages");
    } else {
        text = "a form-feed job with " + Plural(stats.jobHeaders, "job header", "job headers") +
               " (its pages are told apart only with --index: the stream does not mark where a page begins)";
    }
    return text + ", " + Plural(static_cast<int64_t>(job.bytes), "byte", "bytes") + ", band height " +
           std::to_string(stats.linesPerBand) + "; " + Plural(stats.bandsSent, "band", "bands") + " sent, " +
           std::to_string(stats.bandsSkipped) + " skipped in " +
           Plural(stats.skipCommands, "raster skip", "raster skips") + ", " +
           Plural(stats.planeSets, "plane set", "plane sets");
}

// Reads the whole source into the decoder; false with `error` when it
// cannot be read.
bool ReadAll(ByteSource& source, decoder::StreamDecoder& decoder, std::string& error,
             const volatile std::sig_atomic_t* stop) {
    std::vector<unsigned char> buffer(kReadBytes);
    // A broken rule ends the loop too and still returns true, since the source itself did not
    // fail; callers must ask the decoder for the outcome.
    while (decoder.ok()) {
        if (stop != nullptr && *stop != 0) {
            error = "stopped by a signal";
            return false;
        }
        std::size_t count = 0;
        if (!source.Read(buffer.data(), buffer.size(), count, error)) return false;
        if (count == 0) break;
        decoder.Feed(buffer.data(), count);
    }
    return true;
}

// The message goes back in the result alone; unlike a verdict line, it is not written to `out`.
InspectResult Failed(const std::string& why, uint64_t bytes) { return {Verdict::kFailed, why, bytes}; }

// Reads the stream again under a fresh JobCheck without a page callback, so no page is described
// twice. Needs options.pictures to be set, and `bytes` to be the length that the first reading
// accepted.
InspectResult Paint(ByteSource& source, const InspectOptions& options, const JobExpectations& expect,
                    const std::vector<PagePlan>& plans, std::ostream& out, uint64_t bytes) {
    const PictureOptions& pictures = *options.pictures;
    for (const PagePlan& plan : plans) {
        const std::string problem = PictureSizeProblem(plan, pictures.scale);
        if (!problem.empty()) return Failed("no pictures: " + problem, bytes);
    }
    std::error_code code;
    if (pictures.rows == nullptr) std::filesystem::create_directories(pictures.folder, code);
    // The path is tested as well as the error code; when the code is clear but the path is no
    // folder, ENOTDIR supplies the text.
    if (pictures.rows == nullptr && (code || !std::filesystem::is_directory(pictures.folder))) {
        return Failed("cannot make the folder " + pictures.folder + ": " +
                          (code ? code.message() : std::string(std::strerror(ENOTDIR))),
                      bytes);
    }
    std::string error;
    if (!source.Rewind(error)) return Failed(error, bytes);
    decoder::StreamDecoder decoder;
    JobCheck check(decoder, expect);
    PagePainter painter(plans, pictures, decoder);
    BothListeners both(check, painter);
    decoder.SetListener(&both);
    check.Configure();
    if (!ReadAll(source, decoder, error, options.stop)) return Failed(error, bytes);
    check.Finish();
    // Asked before the stream is compared, so that a painting failure is not reported as a changed
    // stream.
    if (!painter.error().empty()) return Failed(painter.error(), bytes);
    // The first reading found a complete job of `bytes` bytes. If that was 5,000 and this one ends
    // at 4,200, or breaks a rule, the source no longer holds the same stream.
    if (!decoder.ok() || decoder.offset() != bytes) return Failed("the stream changed while it was read", bytes);
    if (!painter.Finish()) return Failed(painter.error(), bytes);
    if (pictures.rows != nullptr) return {Verdict::kComplete, "", bytes};
    out << "wrote " << Plural(static_cast<int64_t>(painter.pictures()), "picture", "pictures") << " to "
        << pictures.folder << "\n";
    return {Verdict::kComplete, "", bytes};
}

}  // namespace

std::unique_ptr<ByteSource> OpenStreamFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    // Opening a folder for reading succeeds, so folders are refused here and not at the first
    // read.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        // The text is built before close, which may change errno. status starts zeroed, so after a
        // failed fstat S_ISDIR is false and errno gives the reason.
        error = "cannot read " + path + ": " + std::strerror(S_ISDIR(status.st_mode) ? EISDIR : errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, path);
}

InspectResult Inspect(ByteSource& source, const InspectOptions& options, std::ostream& out) {
    JobExpectations expect;
    if (options.formFeed) expect.kind = JobKind::kFormFeed;
    expect.index = options.index;
    expect.entry = options.entry;

    decoder::StreamDecoder decoder;
    std::vector<PagePlan> plans;
    // The callback captures this by reference before `check` exists; the real value is set once
    // `check` is built, ahead of the first byte and so of the first page.
    bool pagesApart = true;
    JobCheck check(decoder, expect, [&](const PageSummary& page) {
        Describe(out, page, pagesApart);
        if (options.pictures) {
            // A size from the index wins. Without one the picture covers the ink: ink up to pixel
            // 1,199 gives a width of 1,200, and the last band sent gives the height.
            plans.push_back({page.number, page.entry, page.width >= 0 ? page.width : page.inkWidth,
                             page.lines >= 0 ? page.lines : page.endLine});
        }
    });
    pagesApart = check.summary().pagesApart;
    decoder.SetListener(&check);
    // Must come before the first byte, as it tells the decoder where pages start.
    check.Configure();

    std::string error;
    if (!ReadAll(source, decoder, error, options.stop)) return Failed(error, decoder.offset());
    const uint64_t bytes = decoder.offset();
    // The decoder can be in error with 0 bytes read, when Configure refused the index; that case
    // goes on to the verdict below.
    if (bytes == 0 && decoder.ok()) {
        const InspectResult result{Verdict::kIncomplete, options.name + ": empty: 0 bytes hold no job", 0};
        out << result.message << "\n";
        return result;
    }
    // Runs the end-of-stream checks, which may still find the job incomplete or broken, so the
    // verdict is taken after it.
    check.Finish();
    InspectResult result{Verdict::kComplete, "", bytes};
    if (!decoder.ok()) {
        result.verdict = decoder.incomplete() ? Verdict::kIncomplete : Verdict::kBroken;
        result.message = options.name + (decoder.incomplete() ? ": incomplete at offset " : ": broken at offset ") +
                         std::to_string(decoder.errorOffset()) + ": " + decoder.reason();
    } else {
        result.message = options.name + ": complete: " + JobDescription(check.summary(), decoder.stats());
    }
    out << result.message << "\n";
    if (result.verdict != Verdict::kComplete || !options.pictures) return result;
    if (!check.summary().pagesApart) {
        return Failed("no pictures: the pages of a form-feed job are told apart only with --index", bytes);
    }
    const InspectResult painted = Paint(source, options, expect, plans, out, bytes);
    // A painting failure replaces the result, although the complete verdict is already in `out`.
    // On success the first result is kept, because the one from Paint has an empty message.
    return painted.verdict == Verdict::kComplete ? result : painted;
}

}  // namespace inkband::inspect
