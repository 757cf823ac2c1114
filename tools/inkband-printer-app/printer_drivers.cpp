/*
 * Describes each catalog entry to PAPPL as a printer driver and finds the entry again from a
 * driver's name. Drivers lists the names, DriverCallback fills in the data for one of them, and
 * PrinterCreated adds the supplies once a printer exists. Names are the link between PAPPL and the
 * catalog: EntryOfDriver rebuilds each with DriverName and compares. Resolutions come first and
 * papers follow from them, so both lists and their defaults have to be worked out in that order.
 */
#include "inkband-printer-app/printer_drivers.h"

#include <cups/cups.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "inkband-printer-app/job_request.h"
#include "inkband-printer-app/raster_job.h"
#include "kit/line_limits.h"
#include "kit/plane_inks.h"
#include "printpath/job/print_quality.h"

namespace inkband::app {

namespace {

// PAPPL and PWG sizes are in hundredths of a millimetre, 2540 to the inch, while the paper table
// is in points, 72 to the inch: about 35.28 to the point.
constexpr double kHundredthsPerPoint = 2540.0 / 72.0;

// Lower case, as DriverDescription puts the names within a sentence; PrinterCreated raises the
// first letter itself. The return after the switch serves a value outside the enum.
const char* InkName(kit::Ink ink) {
    switch (ink) {
        case kit::Ink::kCyan: return "cyan";
        case kit::Ink::kMagenta: return "magenta";
        case kit::Ink::kYellow: return "yellow";
        case kit::Ink::kBlack: return "black";
        case kit::Ink::kDarkBlack: return "dark black";
        case kit::Ink::kLightBlack: return "light black";
        case kit::Ink::kExtra: return "extra ink";
    }
    return "ink";
}

// Black and dark black share one supply colour, so only the description from InkName tells them
// apart.
pappl_supply_color_t SupplyColour(kit::Ink ink) {
    switch (ink) {
        case kit::Ink::kCyan: return PAPPL_SUPPLY_COLOR_CYAN;
        case kit::Ink::kMagenta: return PAPPL_SUPPLY_COLOR_MAGENTA;
        case kit::Ink::kYellow: return PAPPL_SUPPLY_COLOR_YELLOW;
        case kit::Ink::kBlack:
        case kit::Ink::kDarkBlack: return PAPPL_SUPPLY_COLOR_BLACK;
        case kit::Ink::kLightBlack: return PAPPL_SUPPLY_COLOR_GRAY;
        case kit::Ink::kExtra: return PAPPL_SUPPLY_COLOR_NO_COLOR;
    }
    return PAPPL_SUPPLY_COLOR_NO_COLOR;
}

// Whether the entry takes the lines of a paper `widthPoints` wide at `dpi`.
bool Takes(const kit::CatalogEntry& entry, double widthPoints, int dpi) {
    // Counts the full width of the sheet, margins included: Letter, 612 points, at 600 dpi is 5100
    // pixels. A line exactly at the limit is still taken.
    return std::round(widthPoints * dpi / 72.0) <= kit::EntryLineLimit(entry).pixels;
}

// Identify-Printer: the printer has no display; the message goes to the log.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s", message != nullptr ? message : "");
}

// Rounds to the nearest whole unit: Letter's 612 by 792 points become 21590 by 27940.
int Hundredths(double points) { return static_cast<int>(std::lround(points * kHundredthsPerPoint)); }

}  // namespace

// A printer whose driver name is not in the catalog gets no supplies, but its DNS-SD name is still
// set again.
void PrinterCreated(pappl_printer_t* printer, void*) {
    const kit::CatalogEntry* entry = EntryOfPrinter(printer);
    if (entry != nullptr) {
        pappl_supply_t supplies[5] = {};
        int count = 0;
        // One supply for each input plane, in plane order, stopping at the five the array holds.
        for (int plane = 0; plane < entry->inputPlaneCount && count < 5; ++plane) {
            const kit::Ink ink = kit::InkOf(*entry, plane);
            pappl_supply_t& supply = supplies[count++];
            supply.color = SupplyColour(ink);
            // Prints the first letter in upper case and the rest from the second on, so "light
            // black" becomes "Light black".
            std::snprintf(supply.description, sizeof supply.description, "%c%s", std::toupper(InkName(ink)[0]),
                          InkName(ink) + 1);
            supply.is_consumed = true;
            // A negative level stands for unknown.
            supply.level = -1;
            supply.type = PAPPL_SUPPLY_TYPE_INK;
        }
        papplPrinterSetSupplies(printer, count, supplies);
    }
    char name[256];
    if (papplPrinterGetDNSSDName(printer, name, sizeof name) != nullptr) papplPrinterSetDNSSDName(printer, name);
}

std::string DriverName(const kit::CatalogEntry& entry) {
    // The cast to unsigned char comes first because tolower is undefined for negative char values.
    // Entry K gives "inkband-entry-k".
    return std::string("inkband-entry-") + static_cast<char>(std::tolower(static_cast<unsigned char>(entry.letter)));
}

std::string DriverDescription(const kit::CatalogEntry& entry) {
    // The planes in order, those of the same levels together.
    std::string text = std::string("inkband entry ") + entry.letter + ":";
    // Only neighbouring planes are grouped. With levels 8, 8, 4, 4, 8 the last plane forms a third
    // group instead of joining the first. `end` starts past `plane`, so each round moves on by at
    // least one.
    for (int plane = 0; plane < entry.inputPlaneCount;) {
        int end = plane + 1;
        while (end < entry.inputPlaneCount && entry.inputs[end].levels == entry.inputs[plane].levels) ++end;
        text += plane == 0 ? " " : "; ";
        for (int i = plane; i < end; ++i) {
            if (i > plane) text += ", ";
            text += InkName(kit::InkOf(entry, i));
        }
        text += ' ';
        text += std::to_string(entry.inputs[plane].levels);
        text += " levels";
        plane = end;
    }
    if (kit::BlackOnly(entry)) text += " (black only)";
    return text;
}

// Filled on the first call and returned as the same vector afterwards.
std::vector<pappl_pr_driver_t>& Drivers() {
    static std::vector<std::string> names;
    static std::vector<std::string> descriptions;
    static std::vector<pappl_pr_driver_t> drivers;
    if (drivers.empty()) {
        const auto catalog = kit::ModeCatalog();
        // The reserve is needed for correctness, not speed: `drivers` keeps c_str() pointers into
        // these strings, and a vector that grew would move them and leave those pointers dangling.
        // Keep one push to each for every entry.
        names.reserve(catalog.size());
        descriptions.reserve(catalog.size());
        for (const kit::CatalogEntry& entry : catalog) {
            names.push_back(DriverName(entry));
            descriptions.push_back(DriverDescription(entry));
            // The entry's address is stored, not a copy, so the catalog's entries must outlive the
            // list. The const is cast away only because the field is a plain void pointer.
            drivers.push_back({names.back().c_str(), descriptions.back().c_str(), nullptr,
                               const_cast<kit::CatalogEntry*>(&entry)});
        }
    }
    return drivers;
}

// An exact comparison with the lower-case names: "inkband-entry-K" finds nothing.
const kit::CatalogEntry* EntryOfDriver(const char* name) {
    if (name == nullptr) return nullptr;
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        if (DriverName(entry) == name) return &entry;
    }
    return nullptr;
}

// A printer without a driver name yields null through EntryOfDriver's own check, so callers test a
// single result.
const kit::CatalogEntry* EntryOfPrinter(pappl_printer_t* printer) {
    return EntryOfDriver(papplPrinterGetDriverName(printer));
}

std::vector<int> Resolutions(const kit::CatalogEntry& entry) {
    const bool grey = kit::BlackOnly(entry);
    // Dereferenced unchecked: the paper table must keep an entry called "Letter", here and in
    // DriverCallback.
    const printpath::PaperSize& letter = *printpath::FindPaperSize("Letter");
    std::vector<int> dpis;
    for (const printpath::Quality quality :
         {printpath::Quality::kDraft, printpath::Quality::kNormal, printpath::Quality::kBest}) {
        const int dpi = static_cast<int>(printpath::SettingFor(quality, grey, 0).dpi);
        // Letter at least at every resolution offered.
        if (Takes(entry, letter.widthPoints, dpi) && (dpis.empty() || dpis.back() < dpi)) dpis.push_back(dpi);
    }
    return dpis;
}

std::vector<const printpath::PaperSize*> Papers(const kit::CatalogEntry& entry) {
    const std::vector<int> dpis = Resolutions(entry);
    std::vector<const printpath::PaperSize*> papers;
    for (const printpath::PaperSize& paper : printpath::PaperSizes()) {
        bool takes = true;
        // Media and resolutions are advertised as separate lists, and a job may combine any of one
        // with any of the other, so a paper that fits only at the lower resolutions is left out.
        for (const int dpi : dpis) takes = takes && Takes(entry, paper.widthPoints, dpi);
        if (takes) papers.push_back(&paper);
    }
    return papers;
}

const char* MediaName(const printpath::PaperSize& paper) {
    const pwg_media_t* media = pwgMediaForSize(Hundredths(paper.widthPoints), Hundredths(paper.heightPoints));
    // The table's own name stands in when PWG knows no name for the size.
    return media != nullptr ? media->pwg : paper.name;
}

const printpath::PaperSize* PaperOfMedia(int widthHundredths, int lengthHundredths) {
    return printpath::FindPaperSheet(widthHundredths / kHundredthsPerPoint, lengthHundredths / kHundredthsPerPoint);
}

// An unknown name is refused before `data` or `attributes` is touched. After that the order
// counts: resolutions, margins and media are filled before the defaults that are taken from them.
bool DriverCallback(pappl_system_t*, const char* driver_name, const char*, const char*, pappl_pr_driver_data_t* data,
                    ipp_t** attributes, void*) {
    const kit::CatalogEntry* entry = EntryOfDriver(driver_name);
    if (entry == nullptr) return false;
    const bool black = kit::BlackOnly(*entry);

    data->extension = const_cast<kit::CatalogEntry*>(entry);
    // Documents in kRawFormat go to PrintRawFile whole; the five raster callbacks share a context
    // that StartRasterJob creates and EndRasterJob deletes.
    data->printfile_cb = PrintRawFile;
    data->rstartjob_cb = StartRasterJob;
    data->rstartpage_cb = StartRasterPage;
    data->rwriteline_cb = WriteRasterLine;
    data->rendpage_cb = EndRasterPage;
    data->rendjob_cb = EndRasterJob;
    data->format = kRawFormat;
    std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s", DriverDescription(*entry).c_str());
    data->ppm = 1;
    // A colour speed of 0 goes with a printer that has no colour.
    data->ppm_color = black ? 0 : 1;
    data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO;
    data->has_supplies = true;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->identify_cb = Identify;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->color_supported = black ? PAPPL_COLOR_MODE_MONOCHROME
                                  : PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = black ? PAPPL_COLOR_MODE_MONOCHROME : PAPPL_COLOR_MODE_AUTO;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    // Must agree with PageDeclared, which takes 8-bit sGray on every entry and 8-bit sRGB only
    // where there is more than black.
    data->raster_types = black ? PAPPL_PWG_RASTER_TYPE_SGRAY_8 : PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
    data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;

    const std::vector<int> dpis = Resolutions(*entry);
    data->num_resolution = static_cast<int>(dpis.size());
    for (std::size_t i = 0; i < dpis.size(); ++i) data->x_resolution[i] = data->y_resolution[i] = dpis[i];
    // The middle of the list: index 1 of three, also index 1 of two, which is the higher, and
    // index 0 of one. The list must hold at least one resolution.
    data->x_default = data->y_default = dpis[dpis.size() / 2];

    // The margins of the paper table (one for every paper here), rounded up
    // to whole hundredths of a millimetre.
    const printpath::Margins& margins = printpath::kStandardMargins;
    // One value serves both sides, so the larger margin counts. Rounding up keeps it from falling
    // short of the table's: 10 points are 352.8 hundredths and become 353.
    data->left_right = static_cast<int>(std::ceil(std::max(margins.left, margins.right) * kHundredthsPerPoint));
    data->bottom_top = static_cast<int>(std::ceil(std::max(margins.top, margins.bottom) * kHundredthsPerPoint));
    const std::vector<const printpath::PaperSize*> papers = Papers(*entry);
    data->num_media = 0;
    data->borderless = false;
    for (const printpath::PaperSize* paper : papers) {
        data->media[data->num_media++] = MediaName(*paper);
        // One borderless paper is enough to set this for the whole printer, which is why
        // ReadJobRequest checks the job's own paper again.
        data->borderless = data->borderless || paper->borderless;
    }
    data->num_source = 1;
    data->source[0] = "main";
    data->num_type = 2;
    data->type[0] = "stationery";
    data->type[1] = "photographic";
    pappl_media_col_t& media = data->media_default;
    // Fields not set below stay zero or empty.
    std::memset(&media, 0, sizeof media);
    const printpath::PaperSize& letter = *printpath::FindPaperSize("Letter");
    std::snprintf(media.size_name, sizeof media.size_name, "%s", MediaName(letter));
    media.size_width = Hundredths(letter.widthPoints);
    media.size_length = Hundredths(letter.heightPoints);
    // The default media carries the standard margins; all four at 0 would make ReadJobRequest take
    // the job as borderless.
    media.left_margin = media.right_margin = data->left_right;
    media.top_margin = media.bottom_margin = data->bottom_top;
    std::snprintf(media.source, sizeof media.source, "%s", data->source[0]);
    std::snprintf(media.type, sizeof media.type, "%s", data->type[0]);
    // Copied only now, when size, margins, source and type are all in place.
    data->media_ready[0] = media;

    // The vendor options, with their lists and defaults: normal quality's
    // halftone, no form feed.
    data->num_vendor = 2;
    data->vendor[0] = kHalftoneOption;
    data->vendor[1] = kFormFeedOption;
    // Attributes the caller already has are added to, not replaced.
    if (*attributes == nullptr) *attributes = ippNew();
    const char* halftones[] = {HalftoneName(printpath::Halftone::kErrorDiffusion),
                               HalftoneName(printpath::Halftone::kOrderedDither)};
    const printpath::Halftone normal = printpath::SettingFor(printpath::Quality::kNormal, black, 0).halftone;
    ippAddStrings(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "inkband-halftone-supported", 2, nullptr, halftones);
    // The "-default" names matter: DefaultOf builds the same ones to find the value for a job that
    // gives none. The value must also be in the supported list, or such a job is refused.
    ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "inkband-halftone-default", nullptr, HalftoneName(normal));
    ippAddBoolean(*attributes, IPP_TAG_PRINTER, "inkband-form-feed-supported", 1);
    // Read back as the text "false", which is why ReadJobRequest lists "true" and "false" for this
    // option.
    ippAddBoolean(*attributes, IPP_TAG_PRINTER, "inkband-form-feed-default", 0);
    // What IPP Everywhere asks of every printer and PAPPL leaves to the
    // driver: one rendering intent (colour is the print path's one rule),
    // backs of sheets as they are (it prints one side), no preferred values.
    ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
    ippAddBoolean(*attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    return true;
}

}  // namespace inkband::app
