// Paper sizes by name (A4, Letter, 4x6 and the like) and as written sizes
// (8.5x11, 8.5x11in, 210x297mm), for the tools and the print queue's PPD,
// and the one table of where on each the printer puts ink: its printable
// margins, and whether it also prints to the edges (borderless). Every path
// reads them from here: the PPD's ImageableArea and HWMargins, the fit of
// images and documents, and the print job, which cuts what a page has in
// the unprintable margins.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace inkband::printpath {

// The unprintable strips along a sheet's edges, in points.
struct Margins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// 1/8 inch on every side: what the printer cannot reach on any paper.
inline constexpr double kMarginPoints = 9;
inline constexpr Margins kStandardMargins{kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints};

struct PaperSize {
    const char* name;       // the PPD's and the command line's name
    const char* text;       // for people: "A4 (210 x 297 mm)"
    double widthPoints;     // 1/72 inch
    double heightPoints;
    Margins margins;        // where it cannot print
    bool borderless;        // whether it can also print to every edge
};

// The printable area of a sheet in pixels: the columns [left, right) of the
// lines [top, bottom).
struct PrintableBox {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

// The named sizes, in the order the PPD offers them.
std::span<const PaperSize> PaperSizes();

// The named size `name` (case does not matter), or null.
const PaperSize* FindPaperSize(const std::string& name);

// The named size of a sheet of these dimensions, either way up (within half
// a point), or null.
const PaperSize* FindPaperSheet(double widthPoints, double heightPoints);

// The margins of a sheet: its named size's (turned with it when the sheet
// lies landscape), else the standard ones; none when borderless.
Margins SheetMargins(double widthPoints, double heightPoints, bool borderless);

// The named sizes that print borderless, for messages: "4x6, 5x7, ...".
std::string BorderlessPaperNames();

// The margins in pixels of a sheet of `width` x `height` pixels at the
// resolution: each rounded to the nearest pixel, the box never empty.
PrintableBox PrintableBoxOf(uint32_t width, uint32_t height, uint32_t xdpi, uint32_t ydpi, const Margins& margins);

// Reads a paper size: a name, or WIDTHxHEIGHT in inches (optionally
// followed by "in") or in millimetres (followed by "mm"). False with
// `error` naming the dimension that is wrong.
bool ParsePaperSize(const std::string& text, double& widthPoints, double& heightPoints, std::string& error);

}  // namespace inkband::printpath
