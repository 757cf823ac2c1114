/*
 * Turns what PAPPL knows about a job into a print request, and checks each raster page against
 * what the printer offers. ReadJobRequest starts from an empty request and settles grey first,
 * since the halftone choice reads it, then vendor options, paper and page ranges. The first thing
 * that does not fit ends it with a message in `error`. PageDeclared is separate: it rests on the
 * driver data filled at printer setup, not on the request, and runs for one page header at a time.
 */
#include "inkband-printer-app/job_request.h"

#include <cstring>
#include <memory>
#include <vector>

#include "inkband-printer-app/printer_drivers.h"
#include "printpath/job/print_quality.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/paper_sizes.h"

namespace inkband::app {

namespace {

// Owns the attributes PAPPL hands out as a copy, so each return path of ReadJobRequest frees them.
// Copying the struct would free them twice.
struct Attributes {
    ipp_t* ipp = nullptr;
    ~Attributes() { ippDelete(ipp); }
};

// A vendor option: its values, the job's (may be null) and the printer's
// default.
struct VendorValue {
    // Serves both as the key of the job's option and, with "-default" added, as the key of the
    // printer's default.
    const char* name;
    std::vector<std::string> allowed;
    std::string value;
    bool fromJob = false;
};

// The printer's default of `name` ("name-default") as text.
std::string DefaultOf(ipp_t* attributes, const char* name) {
    const std::string key = std::string(name) + "-default";
    // IPP_TAG_ZERO matches a value of whatever type, which matters here: the halftone default is a
    // keyword and the form feed default a boolean. Both come back as text, the boolean as "true"
    // or "false".
    ipp_attribute_t* attribute = attributes != nullptr ? ippFindAttribute(attributes, key.c_str(), IPP_TAG_ZERO) : nullptr;
    if (attribute == nullptr) return "";
    char text[256];
    ippAttributeString(attribute, text, sizeof text);
    return text;
}

// Joins values for a message: two give "diffusion or dither", three would give "a, b or c".
std::string ListText(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + values[i];
    return text;
}

// The job's value of the vendor option, else the printer's default; false
// with `error` when the value is none of its list.
bool ReadVendor(const pappl_pr_options_t& options, ipp_t* defaults, VendorValue& vendor, std::string& error) {
    // An option the job gives wins even when its value is bad: it is refused below, not replaced
    // by the default. The default passes through the same list, so a missing one, read as "", is
    // refused too unless the list holds "".
    const char* given = cupsGetOption(vendor.name, options.num_vendor, options.vendor);
    vendor.fromJob = given != nullptr;
    vendor.value = given != nullptr ? given : DefaultOf(defaults, vendor.name);
    for (const std::string& allowed : vendor.allowed) {
        if (vendor.value == allowed) return true;
    }
    error = std::string(vendor.name) + "=" + vendor.value + " is not one of this printer's values (" +
            ListText(vendor.allowed) + ")";
    return false;
}

}  // namespace

const char* HalftoneName(printpath::Halftone halftone) {
    // The one source of these words: the driver advertises them and ReadJobRequest compares
    // against them, so a change here changes both sides together.
    return halftone == printpath::Halftone::kOrderedDither ? "dither" : "diffusion";
}

bool ReadJobRequest(pappl_job_t* job, const pappl_pr_options_t& options, const kit::CatalogEntry& entry,
                    bool withPageRanges, printpath::PrintRequest& request, std::string& error) {
    // Clears whatever the caller's request held. On a false return it may be partly filled and is
    // not to be used.
    request = printpath::PrintRequest{};
    request.choice = entry.choice;
    // Set before the halftone is chosen, because SettingFor takes it. An entry with black alone is
    // grey whatever colour mode the job names.
    request.grey = options.print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                   options.print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL || kit::BlackOnly(entry);

    Attributes defaults{papplPrinterGetDriverAttributes(papplJobGetPrinter(job))};
    VendorValue halftone{kHalftoneOption,
                         {HalftoneName(printpath::Halftone::kErrorDiffusion), HalftoneName(printpath::Halftone::kOrderedDither)},
                         "",
                         false};
    VendorValue formFeed{kFormFeedOption, {"true", "false"}, "", false};
    if (!ReadVendor(options, defaults.ipp, halftone, error) || !ReadVendor(options, defaults.ipp, formFeed, error)) {
        return false;
    }
    request.formFeed = formFeed.value == "true";
    // ReadVendor has let only the two listed names through, so whatever is not "dither" is
    // "diffusion" here.
    request.halftone = halftone.value == HalftoneName(printpath::Halftone::kOrderedDither)
                           ? printpath::Halftone::kOrderedDither
                           : printpath::Halftone::kErrorDiffusion;
    // A print quality the job names brings its halftone, unless the job
    // names a halftone too.
    printpath::Quality quality;
    // Asks the job itself whether it named a quality, since options.print_quality alone does not
    // tell a named value from a default. The enum goes to ParseQuality as its number in text,
    // normal being "4"; if that does not parse, the halftone chosen above stays.
    if (!halftone.fromJob && papplJobGetAttribute(job, "print-quality") != nullptr &&
        printpath::ParseQuality(std::to_string(static_cast<int>(options.print_quality)), quality)) {
        request.halftone = printpath::SettingFor(quality, request.grey, 0).halftone;
    }

    const pappl_media_col_t& media = options.media;
    // Borderless has no option of its own: it is all four margins at 0. One margin above 0 makes
    // an ordinary page.
    request.borderless = media.left_margin == 0 && media.right_margin == 0 && media.top_margin == 0 &&
                         media.bottom_margin == 0;
    if (request.borderless) {
        // The paper is looked up by its dimensions, not by its name. A size outside the table
        // gives null and is refused under the name the job's media carries.
        const printpath::PaperSize* paper = PaperOfMedia(media.size_width, media.size_length);
        if (paper == nullptr || !paper->borderless) {
            error = std::string(paper != nullptr ? paper->name : media.size_name) +
                    " does not print borderless; the papers that do: " + printpath::BorderlessPaperNames();
            return false;
        }
    }

    if (withPageRanges) {
        if (ipp_attribute_t* ranges = papplJobGetAttribute(job, "page-ranges")) {
            // The ranges are rewritten as text for ParsePageRanges: 1 to 3 and 5 to 5 become
            // "1-3,5-5". Without the attribute, request.pages keeps its initial value.
            std::string text;
            for (int i = 0; i < ippGetCount(ranges); ++i) {
                int upper = 0;
                const int lower = ippGetRange(ranges, i, &upper);
                if (i > 0) text += ',';
                text += std::to_string(lower);
                text += '-';
                text += std::to_string(upper);
            }
            std::string problem;
            if (!printpath::ParsePageRanges(text, request.pages, problem)) {
                error = "page-ranges " + text + ": " + problem;
                return false;
            }
        }
    }
    return true;
}

bool PageDeclared(pappl_printer_t* printer, const kit::CatalogEntry& entry, const cups_page_header2_t& header,
                  unsigned page, std::string& error) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const std::string which = "page " + std::to_string(page);
    bool declared = false;
    std::string resolutions;
    for (int i = 0; i < data.num_resolution; ++i) {
        // Both axes must match the same entry, so 600x300 does not pass on a printer with 300x300
        // and 600x600. The message lists only the x values, enough because DriverCallback sets
        // both axes alike.
        declared = declared || (static_cast<int>(header.HWResolution[0]) == data.x_resolution[i] &&
                                static_cast<int>(header.HWResolution[1]) == data.y_resolution[i]);
        resolutions += std::string(i == 0 ? "" : i + 1 == data.num_resolution ? " and " : ", ") +
                       std::to_string(data.x_resolution[i]);
    }
    if (!declared) {
        error = which + " is at " + std::to_string(header.HWResolution[0]) + "x" + std::to_string(header.HWResolution[1]) +
                " dpi; this printer takes " + resolutions + " dpi";
        return false;
    }
    printpath::PageFormat format;
    std::string problem;
    // When the header cannot be read, `format` is not looked at: grey and colour both start with
    // `read`, and the message then uses `problem`.
    const bool read = printpath::FormatFromHeader(header, format, problem);
    const bool grey = read && format.space == printpath::ColourSpace::kSW;
    const bool colour = read && format.space == printpath::ColourSpace::kSRGB && !kit::BlackOnly(entry);
    if (!read || format.bitsPerColour != 8 || !(grey || colour)) {
        error = which + " is " + (read ? std::to_string(format.bitsPerColour) + "-bit " + printpath::ColourSpaceName(format.space)
                                       : "a raster the print path does not take (" + problem + ")") +
                "; this printer takes 8-bit " + (kit::BlackOnly(entry) ? "sGray only (it prints black ink alone)" : "sRGB or sGray");
        return false;
    }
    return true;
}

}  // namespace inkband::app
