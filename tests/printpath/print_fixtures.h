// What the print path's tests share: programs run for real (the filters,
// inkband-print, Ghostscript) with their streams in files, a folder per
// test, the project's test page rendered to raster, and the planes a job
// hands the module, recorded as it runs here, set beside what the decoder
// reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "printpath/job/print_job.h"
#include "printpath/sources/ghostscript.h"
#include "support/page_model.h"

namespace inkband::test {

// The test page (tests/printpath/test_page.ps) and the programs, from the build.
// A loopback port nobody listens on now, for a test server; -1 for none.
int FreePort();

std::string TestPagePath();
std::string RegistrationPagePath();  // tests/printpath/registration_page.ps
std::string FilterPath();          // rastertoinkband
std::string PreFilterPath();       // gstoinkband
std::string ImageFilterPath();     // imagetoinkband
std::string PrintToolPath();       // inkband-print
std::string CheckStreamPath();     // inkband-check-stream
std::string PpdPath();             // the generated PPD

struct ProgramRun {
    int status = -1;         // exit status, 128 + signal, -1 when it did not start or run out of time
    std::string output;      // standard output (when no file was given for it)
    std::string errors;      // standard error
};

// Runs `argv` with standard input from `input` (empty: /dev/null) and
// standard output to `outputFile` (empty: captured), waiting at most
// `seconds`. `environment` entries (NAME=value) join the caller's, replacing those
// of the same name.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
               const std::string& outputFile = "", const std::vector<std::string>& environment = {},
               double seconds = 120);

// A fresh, empty folder for a test under the build tree.
std::string TestFolder(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Renders the test page with Ghostscript's cups device to `raster`; the
// empty string, or Ghostscript's complaint.
std::string RenderTestPage(const printpath::GhostscriptRequest& request, const std::string& raster);

// The test page as PDF, made by Ghostscript; "" or Ghostscript's complaint.
std::string MakeTestPagePdf(const std::string& pdf);

// A PNG image written with libpng: `rows` as libpng takes them for
// `colourType` at `depth`, optionally interlaced, with a resolution when
// `dpi` is not 0.
void WritePng(const std::string& path, int colourType, int depth, uint32_t width, uint32_t height,
              const std::vector<std::vector<unsigned char>>& rows, bool interlaced = false, uint32_t dpi = 0);

// The planes a print job hands the module, as it hands them.
struct HandedPlane {
    bool present = false;
    int16_t pixelCount = 0;
    int16_t leadingBlank = 0;
    int16_t trailingBlank = 0;
    std::vector<unsigned char> bytes;  // up to the byte of the last pixel with ink
};

struct HandedLine {
    int32_t lineNumber = 0;
    std::vector<HandedPlane> planes;  // the entry's input planes
};

struct HandedPage {
    char entry = 'A';
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<HandedLine> lines;  // lines blank in every plane are not handed over
};

// Has `job` record, page by page, every line it hands the module.
void RecordHandedPlanes(printpath::PrintJob& job, std::vector<HandedPage>& pages);

// The raster file printed here as rastertoinkband prints it, for the CUPS
// options `options` (without a PPD): its stream, the planes it handed over,
// and its error (empty when it printed).
struct HandedJob {
    std::string stream;
    std::vector<HandedPage> pages;
    std::string error;
};
HandedJob PrintRasterHere(const std::string& raster, const std::string& options);

// How the registration page was laid on its 4 x 6 inch sheet: as it is, or
// scaled to fit the sheet's printable area (inside margins of 1/8 inch) and
// centred there.
enum class Laid { kActualSize, kFit };

// Where the registration page's marks landed in `stream` (one page of entry
// D, printed at `dpi`): "" when each lies within a pixel of its place on the
// sheet, else what is wrong.
std::string RegistrationProblem(const std::string& stream, uint32_t dpi, Laid laid = Laid::kActualSize);

// Whether each of the registration page's colour patches landed on its inks
// in `stream` (one page of entry A, or D, whose 1-bit planes show coverage
// directly): a solid primary on its own ink(s) near fully and on no other,
// black and the grey on black alone; with `grey` (black ink alone) every
// patch on black by its luminance. "" or what is wrong.
std::string RegistrationColourProblem(const std::string& stream, uint32_t dpi, Laid laid, bool grey);

// The centre of all the black ink (the K plane) on the one page of
// `stream`, in pixels from the sheet's top left corner: "" when there is
// ink, else what is wrong.
std::string InkCentre(const std::string& stream, double& x, double& y);

// A PostScript page of `widthPoints` x `heightPoints` with one black square
// of 18 points centred 36 points in from its top left corner: where it lands
// tells how the page was turned and scaled.
void WriteCornerMarkPage(const std::string& path, double widthPoints, double heightPoints);

// `document` rendered by Ghostscript's png16m device at `dpi` (which the
// PNG states); "" or Ghostscript's complaint.
std::string RenderPng(const std::string& document, uint32_t dpi, const std::string& png);

// An 8-bit RGB or grey PNG's pixels, read by the print path's PngSource:
// its width, height and rows; "" or what went wrong.
std::string ReadPngPixels(const std::string& path, uint32_t& width, uint32_t& height, int& components,
                          std::vector<std::vector<unsigned char>>& rows);

// A JPEG of `rows` (`components` 1 or 3 samples a pixel), at the best
// quality, with a JFIF density of `density` dots per inch.
void WriteJpegRows(const std::string& path, int components, uint32_t width, uint32_t height,
                   const std::vector<std::vector<unsigned char>>& rows, uint16_t density);

// A JPEG of `width` x `height` pixels of one colour (`components` 1, 3 or
// 4 samples a pixel: grey, RGB, CMYK), at the best quality, with a JFIF
// density of `density` in `unit` (1 inch, 2 centimetre). With `noisy`,
// each sample is the colour's plus noise, so that every row of blocks
// takes many bytes.
void WriteJpeg(const std::string& path, int components, const std::vector<unsigned char>& pixel, uint32_t width,
               uint32_t height, uint16_t density, uint8_t unit, bool noisy = false);

// One image of a TIFF file as written by libtiff.
struct TiffImage {
    uint32_t width, height;
    uint16_t samples, bits, photometric;
    bool alpha;  // the last sample is associated alpha
    bool tiled;
    std::function<std::vector<unsigned char>(uint32_t y)> row;  // one row's samples
};

// A TIFF file of `images`, each at `dpi` when it is not 0.
void WriteTiff(const std::string& path, const std::vector<TiffImage>& images, float dpi);

// One page of handed planes as levels, for the page model.
PixelPage HandedToPixels(const ModeInfo& mode, const HandedPage& page);

}  // namespace inkband::test
