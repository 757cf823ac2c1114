/*
 * Renders a PDF or PostScript document by running Ghostscript as a child and reading its raster
 * through a pipe. The first NextPage() starts the child; NextPage() and ReadLine() then pull from
 * a CupsRasterSource on the pipe's read end, while the child's messages collect in a temporary
 * file. When the raster ends or fails, the reader is dropped, the pipe closed and the child waited
 * for, in that order, and only then are the messages read for the error text.
 */
#include "printpath/sources/ghostscript.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace inkband::printpath {

namespace {

std::string Points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

unsigned CupsSpaceNumber(ColourSpace space) {
    switch (space) {
        case ColourSpace::kW: return CUPS_CSPACE_W;
        case ColourSpace::kSW: return CUPS_CSPACE_SW;
        case ColourSpace::kK: return CUPS_CSPACE_K;
        case ColourSpace::kRGB: return CUPS_CSPACE_RGB;
        case ColourSpace::kSRGB: return CUPS_CSPACE_SRGB;
        case ColourSpace::kCMY: return CUPS_CSPACE_CMY;
        case ColourSpace::kCMYK: return CUPS_CSPACE_CMYK;
        case ColourSpace::kKCMY: return CUPS_CSPACE_KCMY;
    }
    // A value with no case above is rendered as sRGB.
    return CUPS_CSPACE_SRGB;
}

std::vector<std::string> GhostscriptArguments(const GhostscriptRequest& request, const std::string& absoluteInput) {
    std::vector<std::string> arguments = {
        kGhostscriptProgram,
        "-q",
        "-dSAFER",
        "-dBATCH",
        "-dNOPAUSE",
        "-dNOPROMPT",
        "-sDEVICE=cups",
        "-r" + std::to_string(request.xdpi) + "x" + std::to_string(request.ydpi),
        "-dcupsColorSpace=" + std::to_string(CupsSpaceNumber(request.space)),
        "-dcupsBitsPerColor=" + std::to_string(request.bitsPerColour),
        "-dcupsColorOrder=" + std::to_string(request.order == ColourOrder::kBanded ? CUPS_ORDER_BANDED
                                                                                    : CUPS_ORDER_CHUNKED),
    };
    // Both sizes must be positive; otherwise no size option is passed, and the fit and margins
    // have no effect.
    if (request.pageWidthPoints > 0 && request.pageHeightPoints > 0) {
        // Fit renders the printable area, which NextPage lays on the sheet.
        const Margins& m = request.margins;
        const bool area = RendersPrintableArea(request);
        // With fit the device shrinks by the margins: a 612-point width with 18 points at left and
        // right gives 576.00. -dFitPage scales the document into that, and PlaceArea() later puts
        // the margins back as offsets.
        arguments.push_back("-dDEVICEWIDTHPOINTS=" + Points(request.pageWidthPoints - (area ? m.left + m.right : 0)));
        arguments.push_back("-dDEVICEHEIGHTPOINTS=" + Points(request.pageHeightPoints - (area ? m.top + m.bottom : 0)));
        arguments.push_back("-dFIXEDMEDIA");
        if (area) arguments.push_back("-dFitPage");
    }
    // The raster on standard output; what the document prints goes to
    // standard error instead of into the raster.
    arguments.push_back("-sOutputFile=%stdout");
    arguments.push_back("-sstdout=%stderr");
    arguments.push_back(absoluteInput.empty() ? std::string("-") : absoluteInput);
    return arguments;
}

std::string GhostscriptMissing() {
    return std::string("Ghostscript (") + kGhostscriptProgram + ") is not installed: install the Debian package " +
           kGhostscriptPackage;
}

bool AbsolutePath(const std::string& path, std::string& absolute, std::string& error) {
    char resolved[PATH_MAX];
    // realpath() needs the file to exist, so a missing input is reported here before a child is
    // started. `absolute` is changed only on success.
    if (realpath(path.c_str(), resolved) == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    absolute = resolved;
    return true;
}

std::vector<std::string> GhostscriptEnvironment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        // rfind() from position 0 tests the start of the entry only: PPD=a is dropped, while
        // MYPPD=a and PPDX=a stay.
        if (entry.rfind("PPD=", 0) == 0 || entry.rfind("GS_OPTIONS=", 0) == 0) continue;
        environment.push_back(entry);
    }
    // An empty list would mean "the caller's own" to the child's start.
    if (environment.empty()) environment.push_back("PATH=/usr/bin:/bin");
    return environment;
}

bool StartGhostscript(const GhostscriptRequest& request, int rasterOut, int messages, system::ChildProcess& child,
                      std::string& error) {
    std::string input;
    // An empty input name skips the path lookup and reaches the arguments as "-", standard input.
    if (!request.input.empty() && !AbsolutePath(request.input, input, error)) return false;
    system::ChildStreams streams;
    streams.out = rasterOut;
    streams.err = messages;
    if (!child.Start(GhostscriptArguments(request, input), streams, GhostscriptEnvironment())) {
        error = child.errno_value() == ENOENT ? GhostscriptMissing() : child.error();
        return false;
    }
    return true;
}

GhostscriptSource::GhostscriptSource(GhostscriptRequest request) : request_(std::move(request)) {}

// The reader goes first because it reads from rasterFd_, which it does not own. A child still
// running here was abandoned mid-document, so it is told to stop before the wait, which could
// otherwise last as long as the rendering.
GhostscriptSource::~GhostscriptSource() {
    raster_.reset();
    if (rasterFd_ >= 0) close(rasterFd_);
    if (child_.running()) {
        child_.Signal(SIGTERM);
        child_.Wait();
    }
    if (messages_ != nullptr) std::fclose(messages_);
}

SourceStatus GhostscriptSource::Start() {
    started_ = true;
    messages_ = std::tmpfile();
    if (messages_ == nullptr) return Fail(std::string("cannot make a file for Ghostscript's messages: ") + std::strerror(errno));
    int ends[2];
    if (!system::MakePipe(ends)) return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::string error;
    const bool started = StartGhostscript(request_, ends[1], fileno(messages_), child_, error);
    // The child must hold the only write end. If this copy stayed open, the reader would never see
    // the end of the raster after Ghostscript exits.
    close(ends[1]);
    // Stored before the result is checked, so that the destructor closes the read end after a
    // failed start too.
    rasterFd_ = ends[0];
    if (!started) return Fail(error);
    raster_ = std::make_unique<CupsRasterSource>(rasterFd_, "Ghostscript's raster of " + InputName(request_));
    // kPage means only that the child started; no page header has been read yet.
    return SourceStatus::kPage;
}

// Called once the child has been waited for: the text is then complete, and rewinding cannot
// disturb a writer that shares the file position. The size is checked before each piece is added,
// so the text may pass 4096 by less than one buffer.
std::string GhostscriptSource::Messages() {
    if (messages_ == nullptr) return "";
    std::fflush(messages_);
    std::rewind(messages_);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, messages_) != nullptr && text.size() < 4096) {
        if (std::strncmp(line, "INFO:", 5) == 0 || std::strncmp(line, "DEBUG", 5) == 0) continue;
        text += line;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Ghostscript's own words win; `fallback` is used only when it printed nothing worth showing.
std::string GhostscriptSource::Failure(const std::string& fallback) {
    const std::string messages = Messages();
    return "Ghostscript could not render " + InputName(request_) + (messages.empty() ? ": " + fallback : ":\n" + messages);
}

void GhostscriptSource::PlaceArea(PageFormat& format) const {
    if (format.xdpi == 0 || format.ydpi == 0) return;
    // Points to whole pixels, never negative: 18 points at 360 dpi is 18 * 360 / 72 = 90.
    const auto pixels = [](double points, uint32_t dpi) {
        return static_cast<uint32_t>(std::max(0.0, std::round(points * dpi / 72.0)));
    };
    const uint32_t sheetWidth = pixels(request_.pageWidthPoints, format.xdpi);
    const uint32_t sheetHeight = pixels(request_.pageHeightPoints, format.ydpi);
    // A raster larger than the sheet keeps the format it came with. The unsigned subtractions
    // below rely on this check, as they would wrap round otherwise.
    if (format.width > sheetWidth || format.height > sheetHeight) return;
    format.sheetWidth = sheetWidth;
    format.sheetHeight = sheetHeight;
    // The margin gives way when there is too little room, so the raster stays on the sheet: on a
    // sheet 2975 pixels wide, a raster of 2900 leaves 75, and a margin of 90 becomes 75.
    format.left = std::min(pixels(request_.margins.left, format.xdpi), sheetWidth - format.width);
    format.top = std::min(pixels(request_.margins.top, format.ydpi), sheetHeight - format.height);
}

SourceStatus GhostscriptSource::NextPage(PageFormat& format) {
    if (!started_ && Start() == SourceStatus::kError) return SourceStatus::kError;
    // raster_ is null after a failed start and once the raster has ended or failed; the child is
    // not started a second time.
    if (!raster_) return Fail("Ghostscript is not running");
    const SourceStatus status = raster_->NextPage(format);
    if (status == SourceStatus::kPage) {
        if (RendersPrintableArea(request_)) PlaceArea(format);
        return status;
    }
    // The raster ended, or broke off: Ghostscript's own status says why.
    const std::string rasterError = status == SourceStatus::kError ? raster_->error() : std::string();
    // The count and the error text are taken now because the reader that holds them is destroyed
    // next.
    const bool noPage = raster_->pages() == 0;
    raster_.reset();
    // Closed before the wait: a Ghostscript still writing then gets a broken pipe instead of
    // blocking on a full one, which would leave both processes waiting.
    close(rasterFd_);
    rasterFd_ = -1;
    const int exitStatus = child_.Wait();
    // A non-zero status is a failure even when the raster ended properly, so a document that broke
    // off between pages is not taken for a complete one.
    if (exitStatus != 0) return Fail(Failure("its exit status is " + std::to_string(exitStatus)));
    // Ghostscript ran through and wrote nothing: the document has no page it
    // could render.
    if (status == SourceStatus::kError && noPage) {
        const std::string messages = Messages();
        return Fail("Ghostscript rendered no page of " + InputName(request_) + (messages.empty() ? "" : ":\n" + messages));
    }
    if (status == SourceStatus::kError) return Fail(Failure(rasterError));
    return SourceStatus::kEnd;
}

bool GhostscriptSource::ReadLine(unsigned char* line) {
    if (!raster_) return FailLine("Ghostscript is not running");
    if (raster_->ReadLine(line)) return true;
    const std::string rasterError = raster_->error();
    // The same order as at the end of NextPage(), with the error copied out first. If the exit
    // status is 0, the raster's own error is the fallback reason.
    raster_.reset();
    close(rasterFd_);
    rasterFd_ = -1;
    const int exitStatus = child_.Wait();
    return FailLine(Failure(exitStatus != 0 ? "its exit status is " + std::to_string(exitStatus) : rasterError));
}

}  // namespace inkband::printpath
