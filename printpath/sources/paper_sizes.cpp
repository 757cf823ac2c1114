/*
 * Turns paper names and written sizes into points, and points into printable margins and pixel
 * boxes, all from one constant table. Lookups scan that table in order and hand out pointers into
 * it; as it is static, the pointers and the span stay valid for the whole run. ParsePaperSize
 * tries the table first and only then reads numbers, while SheetMargins goes the other way,
 * finding the table's entry from a sheet's dimensions.
 */
#include "printpath/sources/paper_sizes.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace inkband::printpath {

namespace {

constexpr double kPointsPerInch = 72.0;
// A4's 210 x 297 mm come to about 595.28 x 841.89 points, so metric sizes are not whole points and
// have to be compared with a tolerance.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// Neither side of a sheet goes beyond this.
constexpr double kMaxInches = 200.0;

constexpr double Inches(double inches) { return inches * kPointsPerInch; }
constexpr double Millimetres(double mm) { return mm * kPointsPerMillimetre; }

// The photo sizes print borderless as well; every size keeps the standard
// margins otherwise.
constexpr std::array<PaperSize, 11> kSizes = {{
    {"Letter", "US Letter (8.5 x 11 in)", Inches(8.5), Inches(11), kStandardMargins, false},
    {"Legal", "US Legal (8.5 x 14 in)", Inches(8.5), Inches(14), kStandardMargins, false},
    {"Executive", "Executive (7.25 x 10.5 in)", Inches(7.25), Inches(10.5), kStandardMargins, false},
    {"Tabloid", "Tabloid (11 x 17 in)", Inches(11), Inches(17), kStandardMargins, false},
    {"A3", "A3 (297 x 420 mm)", Millimetres(297), Millimetres(420), kStandardMargins, false},
    {"A4", "A4 (210 x 297 mm)", Millimetres(210), Millimetres(297), kStandardMargins, false},
    {"A5", "A5 (148 x 210 mm)", Millimetres(148), Millimetres(210), kStandardMargins, false},
    {"A6", "A6 (105 x 148 mm)", Millimetres(105), Millimetres(148), kStandardMargins, true},
    {"4x6", "Photo 4 x 6 in", Inches(4), Inches(6), kStandardMargins, true},
    {"5x7", "Photo 5 x 7 in", Inches(5), Inches(7), kStandardMargins, true},
    {"8x10", "Photo 8 x 10 in", Inches(8), Inches(10), kStandardMargins, true},
}};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char outside ASCII can have.
bool SameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both strings must end together, so neither "Let" nor "Letters" matches "Letter".
    return i == a.size() && b[i] == '\0';
}

// A length: digits with at most one decimal point, above 0.
bool ParseLength(const std::string& text, double& value) {
    if (text.empty()) return false;
    int points = 0;
    // from_chars alone would also take a minus sign, an exponent, "inf" or "nan"; letting only
    // digits and points through keeps them out. Zero does get past, and ParsePaperSize tests for
    // it.
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (points > 1 || text == ".") return false;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

std::span<const PaperSize> PaperSizes() { return kSizes; }

const PaperSize* FindPaperSize(const std::string& name) {
    for (const PaperSize& size : kSizes) {
        if (SameName(name, size.name)) return &size;
    }
    return nullptr;
}

const PaperSize* FindPaperSheet(double widthPoints, double heightPoints) {
    // Wide enough for sizes rounded to whole points: A4 given as 595 x 842 is off by about 0.28
    // and 0.11.
    constexpr double kTolerance = 0.5;
    for (const PaperSize& size : kSizes) {
        const bool upright = std::fabs(size.widthPoints - widthPoints) <= kTolerance &&
                             std::fabs(size.heightPoints - heightPoints) <= kTolerance;
        const bool turned = std::fabs(size.widthPoints - heightPoints) <= kTolerance &&
                            std::fabs(size.heightPoints - widthPoints) <= kTolerance;
        if (upright || turned) return &size;
    }
    return nullptr;
}

Margins SheetMargins(double widthPoints, double heightPoints, bool borderless) {
    if (borderless) return Margins{};
    const PaperSize* size = FindPaperSheet(widthPoints, heightPoints);
    if (size == nullptr) return kStandardMargins;
    // Turning counter-clockwise takes the portrait top edge to the left and the right edge to the
    // top, so left, top, right, bottom are filled from the portrait's top, right, bottom, left.
    const Margins& m = size->margins;
    // A landscape sheet is the portrait one turned a quarter counter-clockwise.
    if (widthPoints > heightPoints && size->widthPoints < size->heightPoints) return Margins{m.top, m.right, m.bottom, m.left};
    return m;
}

std::string BorderlessPaperNames() {
    std::string names;
    for (const PaperSize& size : kSizes) {
        if (size.borderless) names += std::string(names.empty() ? "" : ", ") + size.name;
    }
    return names;
}

PrintableBox PrintableBoxOf(uint32_t width, uint32_t height, uint32_t xdpi, uint32_t ydpi, const Margins& margins) {
    // Capping at the limit keeps the subtractions from `width` and `height` below from wrapping
    // under zero. The standard 9 points are 75 pixels at 600 dpi; at 300 dpi, 37.5 rounds up to
    // 38.
    const auto pixels = [](double points, uint32_t dpi, uint32_t limit) {
        const double value = std::round(points * dpi / kPointsPerInch);
        return value <= 0 ? 0u : value >= limit ? limit : static_cast<uint32_t>(value);
    };
    PrintableBox box;
    box.left = pixels(margins.left, xdpi, width);
    box.right = width - pixels(margins.right, xdpi, width);
    box.top = pixels(margins.top, ydpi, height);
    box.bottom = height - pixels(margins.bottom, ydpi, height);
    // Margins wider than the sheet leave its whole area printable.
    if (box.left >= box.right) {
        // Each axis falls back by itself: 60 columns at 300 dpi give left 38 and right 22, so the
        // full width counts, while top and bottom can still keep their margins.
        box.left = 0;
        box.right = width;
    }
    if (box.top >= box.bottom) {
        box.top = 0;
        box.bottom = height;
    }
    return box;
}

bool ParsePaperSize(const std::string& text, double& widthPoints, double& heightPoints, std::string& error) {
    // Names go first because "Executive" holds an x and would otherwise be cut there as
    // WIDTHxHEIGHT.
    if (const PaperSize* size = FindPaperSize(text)) {
        widthPoints = size->widthPoints;
        heightPoints = size->heightPoints;
        return true;
    }
    std::string body = text;
    double unit = kPointsPerInch;
    std::string unitName = "in";
    // The suffix sets one unit for both sides: "210x297mm" leaves "210x297" to be read as
    // millimetres. A bare "mm" or "in" is too short to be cut.
    if (body.size() > 2 && (SameName(body.substr(body.size() - 2), "mm"))) {
        unit = kPointsPerMillimetre;
        unitName = "mm";
        body.resize(body.size() - 2);
    } else if (body.size() > 2 && SameName(body.substr(body.size() - 2), "in")) {
        body.resize(body.size() - 2);
    }
    const std::size_t cross = body.find_first_of("xX");
    if (cross == std::string::npos) {
        std::string names;
        for (const PaperSize& size : kSizes) names += std::string(names.empty() ? "" : ", ") + size.name;
        error = "'" + text + "' is neither a paper name (" + names + ") nor WIDTHxHEIGHT in inches or mm";
        return false;
    }
    const std::string sides[2] = {body.substr(0, cross), body.substr(cross + 1)};
    const char* const sideNames[2] = {"width", "height"};
    double points[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        double value = 0;
        if (!ParseLength(sides[i], value) || value <= 0) {
            // A number followed by letters: a unit that is not one of ours.
            const std::size_t letters = sides[i].find_first_not_of("0123456789.");
            // This only picks the message: for "8.5x11cm" the side "11cm" has its first letter at
            // 2, after a valid 11, so the message names "cm". A side that starts with a letter
            // gets the general message below.
            double number = 0;
            if (letters != std::string::npos && letters > 0 && ParseLength(sides[i].substr(0, letters), number) &&
                number > 0 && std::isalpha(static_cast<unsigned char>(sides[i][letters]))) {
                error = "the unit '" + sides[i].substr(letters) + "' of '" + text +
                        "' is not one it takes: give inches (8.5x11, 8.5x11in) or millimetres (210x297mm)";
                return false;
            }
            error = "the " + std::string(sideNames[i]) + " '" + sides[i] + "' of '" + text +
                    "' is not a length above 0";
            return false;
        }
        points[i] = value * unit;
        // Tested in points, after conversion, so the same cap holds for both units: 200 inches are
        // 14400 points or 5080 mm.
        if (points[i] > kMaxInches * kPointsPerInch) {
            error = "the " + std::string(sideNames[i]) + " " + sides[i] + " " + unitName + " of '" + text +
                    "' is more than " + std::to_string(static_cast<int>(kMaxInches)) + " inches";
            return false;
        }
    }
    // Written only when both sides have passed, so a failed call leaves the caller's values
    // untouched.
    widthPoints = points[0];
    heightPoints = points[1];
    return true;
}

}  // namespace inkband::printpath
