/*
 * Reads the layout options of a print job and turns them into settings for the renderer or for
 * placing pages on the paper. ReadPageLayout comes first and gives a PageLayout, which the other
 * steps only read. For a document, ApplyToDocument sets the renderer's fit, and TurnDocument moves
 * the paper into a Placement when the pages are to be turned. For an image, PlacementForPaper
 * works out the sheet in pixels and ApplyToImage adds the scaling and the turn.
 */
#include "cups-filters/page_layout.h"

#include <cups/cups.h>

#include <cctype>
#include <cmath>

#include "printpath/sources/paper_sizes.h"

namespace inkband::filter {

namespace {

std::string Lowered(const char* text) {
    std::string lowered = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold for bytes above 127.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

struct ScalingName {
    const char* name;
    Scaling scaling;
};
// Names are compared with the lowered option value, so entries here must be in lower case.
constexpr ScalingName kScalings[] = {
    {"auto", Scaling::kAuto}, {"auto-fit", Scaling::kAutoFit}, {"fill", Scaling::kFill},
    {"fit", Scaling::kFit},   {"none", Scaling::kNone},
};

// orientation-requested's numbers (IPP's enum) and keywords, each with its
// counter-clockwise quarter turns.
struct OrientationName {
    const char* number;
    const char* keyword;
    int quarterTurns;
};
// The turns do not follow the numbers: 5 is three quarter turns and 6 is two.
constexpr OrientationName kOrientations[] = {
    {"3", "portrait", 0},
    {"4", "landscape", 1},
    {"5", "reverse-landscape", 3},
    {"6", "reverse-portrait", 2},
};

}  // namespace

// Reads the options in order of rank: a valid print-scaling wins over fit-to-page, and a valid
// orientation-requested wins over landscape. A value that is not recognised adds a warning and
// does not fail the job.
PageLayout ReadPageLayout(const std::string& optionsText, std::vector<std::string>& warnings) {
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(optionsText.c_str(), 0, &options);
    PageLayout layout;

    bool scalingGiven = false;
    if (const char* value = cupsGetOption("print-scaling", count, options)) {
        const std::string lowered = Lowered(value);
        for (const ScalingName& name : kScalings) {
            if (lowered == name.name) {
                layout.scaling = name.scaling;
                scalingGiven = true;
            }
        }
        if (!scalingGiven) {
            warnings.push_back(std::string("option print-scaling=") + value +
                               " is not one of auto, auto-fit, fill, fit, none; auto is used");
        }
    }
    if (const char* value = cupsGetOption("fit-to-page", count, options)) {
        const std::string lowered = Lowered(value);
        const bool yes = lowered == "true" || lowered == "yes" || lowered == "on";
        const bool no = lowered == "false" || lowered == "no" || lowered == "off";
        if (!yes && !no) {
            warnings.push_back(std::string("option fit-to-page=") + value + " is not true or false; it is not used");
        } else if (!scalingGiven) {
            // fit-to-page is a plain yes or no, so it can choose only between fit and none.
            layout.scaling = yes ? Scaling::kFit : Scaling::kNone;
        }
    }
    if (const char* value = cupsGetOption("orientation-requested", count, options)) {
        const std::string lowered = Lowered(value);
        for (const OrientationName& name : kOrientations) {
            if (lowered == name.number || lowered == name.keyword) layout.quarterTurns = name.quarterTurns;
        }
        // Still negative means that no entry matched. Portrait sets 0, which counts as an
        // orientation asked for and so also blocks the landscape option below.
        if (layout.quarterTurns < 0) {
            warnings.push_back(std::string("option orientation-requested=") + value +
                               " is not one of 3 (portrait), 4 (landscape), 5 (reverse landscape), 6 (reverse "
                               "portrait); no orientation is asked for");
        }
    }
    // lp's -o landscape, without orientation-requested.
    if (const char* value = cupsGetOption("landscape", count, options)) {
        const std::string lowered = Lowered(value);
        // A bare "landscape" is parsed by CUPS as the value "true" and "nolandscape" as "false",
        // so whatever is not a clear no gives one quarter turn.
        if (layout.quarterTurns < 0 && lowered != "false" && lowered != "no" && lowered != "off") layout.quarterTurns = 1;
    }
    // The values returned by cupsGetOption point into this array, so it is freed only after the
    // last of them has been read. The warnings hold their own copies.
    cupsFreeOptions(count, options);
    return layout;
}

// Fills in the page size, the resolution and the printable area, and leaves scaling and turns to
// the caller. On failure it sets error and returns false before it has touched placement.
bool PlacementForPaper(const printpath::GhostscriptRequest& raster, printpath::Placement& placement, std::string& error) {
    // Placement has a single dpi for both directions, so unequal resolutions cannot be expressed.
    if (raster.xdpi != raster.ydpi) {
        error = "the queue's resolution " + std::to_string(raster.xdpi) + "x" + std::to_string(raster.ydpi) +
                " dpi is not square: pages are laid on the paper at square resolutions only";
        return false;
    }
    double widthPoints = raster.pageWidthPoints, heightPoints = raster.pageHeightPoints;
    // If either side is missing, both are replaced by the first paper in the table, so a size is
    // never mixed from two papers.
    if (widthPoints <= 0 || heightPoints <= 0) {
        widthPoints = printpath::PaperSizes()[0].widthPoints;
        heightPoints = printpath::PaperSizes()[0].heightPoints;
    }
    // A point is 1/72 inch: 595 x 842 points at 600 dpi come to 4958.33 x 7016.67, rounded to 4958
    // x 7017 pixels. A side of 0.05 points rounds to 0 and is refused below.
    const long width = std::lround(widthPoints * raster.xdpi / 72.0);
    const long height = std::lround(heightPoints * raster.ydpi / 72.0);
    if (width < 1 || height < 1) {
        error = "the paper comes to no pixel at " + std::to_string(raster.xdpi) + " dpi";
        return false;
    }
    placement.pageWidth = static_cast<uint32_t>(width);
    placement.pageHeight = static_cast<uint32_t>(height);
    placement.dpi = raster.xdpi;
    placement.area = printpath::PrintableBoxOf(placement.pageWidth, placement.pageHeight, raster.xdpi, raster.ydpi,
                                               raster.margins);
    return true;
}

void ApplyToDocument(const PageLayout& layout, printpath::GhostscriptRequest& request) {
    // The request gets just one flag here, so auto, auto-fit, fill and fit all have the same
    // effect on an unturned document.
    request.fit = layout.scaling != Scaling::kNone;
}

// Returns whether the pages are to be turned, not whether it succeeded: when the paper cannot be
// laid out it returns true with error set, so the caller must check error as well. For zero or
// negative turns it returns false and changes nothing.
bool TurnDocument(const PageLayout& layout, printpath::GhostscriptRequest& request, printpath::Placement& placement,
                  std::string& error) {
    if (layout.quarterTurns <= 0) return false;
    if (!PlacementForPaper(request, placement, error)) return true;
    placement.fit = layout.scaling != Scaling::kNone;
    placement.quarterTurns = layout.quarterTurns;
    // Must come after PlacementForPaper, which reads the paper size from these fields. From here
    // on the paper is held by placement alone.
    request.pageWidthPoints = request.pageHeightPoints = 0;
    request.space = printpath::ColourSpace::kSRGB;
    request.bitsPerColour = 8;
    request.order = printpath::ColourOrder::kChunky;
    return true;
}

void ApplyToImage(const PageLayout& layout, printpath::Placement& placement) {
    placement.fit = layout.scaling != Scaling::kNone;
    placement.fill = layout.scaling == Scaling::kFill;
    // Both auto scalings set fit and keepSmaller, fill sets fit and fill, fit sets fit alone, and
    // none leaves all three off.
    placement.keepSmaller = layout.scaling == Scaling::kAuto || layout.scaling == Scaling::kAutoFit;
    // Copied as it stands, so a negative value, meaning that no orientation was asked for, is
    // passed on too.
    placement.quarterTurns = layout.quarterTurns;
}

}  // namespace inkband::filter
