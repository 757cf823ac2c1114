// PDF and PostScript rendered by Ghostscript, run as a child program from an
// argument vector in its safe mode, writing CUPS raster (its cups device) to
// a pipe that a CupsRasterSource reads a line at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/raster_source.h"
#include "system/child_process.h"

namespace inkband::printpath {

inline constexpr const char* kGhostscriptProgram = "gs";
inline constexpr const char* kGhostscriptPackage = "ghostscript";

struct GhostscriptRequest {
    std::string input;  // the PDF or PostScript file; empty: standard input
    std::string name;   // how messages name the input; empty: `input`
    uint32_t xdpi = 360;
    uint32_t ydpi = 360;
    ColourSpace space = ColourSpace::kSRGB;
    int bitsPerColour = 8;
    ColourOrder order = ColourOrder::kChunky;
    // The paper in points (1/72 inch); 0 keeps each page's own size.
    double pageWidthPoints = 0;
    double pageHeightPoints = 0;
    // With a paper size: each page scaled to fit the paper's printable area
    // (inside `margins`) and placed there on the sheet; else unscaled on the
    // whole sheet.
    bool fit = true;
    Margins margins = kStandardMargins;
};

// Whether Ghostscript renders the printable area only (fit to a paper).
inline bool RendersPrintableArea(const GhostscriptRequest& request) {
    return request.fit && request.pageWidthPoints > 0 && request.pageHeightPoints > 0;
}

// How messages name the request's input.
inline const std::string& InputName(const GhostscriptRequest& request) {
    return request.name.empty() ? request.input : request.name;
}

// The CUPS raster number of a colour space (cupsColorSpace).
unsigned CupsSpaceNumber(ColourSpace space);

// The program and its arguments. The input is passed as an absolute path
// (so that no name can read as an option or a device), after every option.
std::vector<std::string> GhostscriptArguments(const GhostscriptRequest& request, const std::string& absoluteInput);

// "Ghostscript (gs) is not installed: install the Debian package ghostscript".
std::string GhostscriptMissing();

// The absolute path of `path`, or false with `error` (cannot read it).
bool AbsolutePath(const std::string& path, std::string& absolute, std::string& error);

// The environment Ghostscript runs in: the caller's without the variables
// that would change what it renders (PPD, which makes its cups device render
// only the printable area of the PPD's paper, and GS_OPTIONS, which adds
// options), so that a document prints alike wherever it is printed from.
std::vector<std::string> GhostscriptEnvironment();

// Starts Ghostscript for `request` with its raster on `rasterOut` and its
// messages on `messages` (-1: the caller's standard error). False with
// `error` naming the missing package when there is no gs.
bool StartGhostscript(const GhostscriptRequest& request, int rasterOut, int messages, system::ChildProcess& child,
                      std::string& error);

class GhostscriptSource : public RasterSource {
public:
    explicit GhostscriptSource(GhostscriptRequest request);
    ~GhostscriptSource() override;
    GhostscriptSource(const GhostscriptSource&) = delete;
    GhostscriptSource& operator=(const GhostscriptSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    // The running Ghostscript's process id, or -1.
    pid_t pid() const { return child_.pid(); }

private:
    SourceStatus Start();
    // A raster of the printable area laid on the sheet at its margins.
    void PlaceArea(PageFormat& format) const;
    // Ghostscript's own messages, without its progress lines.
    std::string Messages();
    std::string Failure(const std::string& fallback);

    GhostscriptRequest request_;
    system::ChildProcess child_;
    int rasterFd_ = -1;
    std::FILE* messages_ = nullptr;
    std::unique_ptr<CupsRasterSource> raster_;
    bool started_ = false;
};

}  // namespace inkband::printpath
