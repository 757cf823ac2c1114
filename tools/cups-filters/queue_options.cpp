/*
 * Turns a job's option string, with or without a PPD, into the print path's requests.
 * ReadJobRequest fills in how to print (entry, pages, grey, form feed, halftone),
 * ReadRasterRequest fills in the raster to render (resolution, colour format, paper, margins), and
 * UnknownOptionValues words warnings for values that match nothing. Each parses the options and
 * opens the PPD anew, so they share no state and can be called in any order. For most settings the
 * job's own option comes first, then what print-quality implies, then the PPD's marked choice.
 */
#include "cups-filters/queue_options.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/raster.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/command_line.h"
#include "cups-filters/ppd_text.h"
#include "kit/mode_catalog.h"
#include "printpath/job/print_quality.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/paper_sizes.h"

// The PPD API is the one libcups offers for a queue's PPD; it is marked
// deprecated in favour of IPP calls that a filter cannot make.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace inkband::filter {

namespace {

// Owns the parsed list and frees it, so copying is forbidden: two copies would free it twice. What
// Get returns points into the list and lives no longer than this object.
struct Options {
    int count = 0;
    cups_option_t* list = nullptr;
    explicit Options(const std::string& text) { count = cupsParseOptions(text.c_str(), 0, &list); }
    ~Options() { cupsFreeOptions(count, list); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    const char* Get(const char* name) const { return cupsGetOption(name, count, list); }
};

// A null file means that no PPD was given; the readers then fall back on the built-in paper table.
struct Ppd {
    ppd_file_t* file = nullptr;
    ~Ppd() {
        if (file != nullptr) ppdClose(file);
    }
};

// Whether `text` equals `word` ignoring case; `word` must be in lower case already. Null matches
// nothing, so callers can pass an option that is not set. Both must end together: "one" does not
// match "on".
bool Lower(const char* text, const char* word) {
    if (text == nullptr) return false;
    std::size_t i = 0;
    for (; text[i] != '\0' && word[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return text[i] == '\0' && word[i] == '\0';
}

bool OpenPpd(const char* path, const Options& options, Ppd& ppd, std::string& error) {
    // No path is not a failure: the caller goes on with a null file and must test for it.
    if (path == nullptr) return true;
    ppd.file = ppdOpenFile(path);
    if (ppd.file == nullptr) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        error = std::string("cannot read the PPD ") + path + ": " + ppdErrorString(status) + " on line " +
                std::to_string(line);
        return false;
    }
    // Defaults go first so that the job's options, marked after them, replace them.
    ppdMarkDefaults(ppd.file);
    // Each option marked on its own: cupsMarkOptions builds the PPD's cache
    // for mapping IPP options, and loses a block of it. The one IPP option
    // that names a PPD choice here, media, is mapped by hand.
    for (int i = 0; i < options.count; ++i) {
        const std::string name = options.list[i].name;
        std::string value = options.list[i].value;
        if (name == "media") {
            // media may list more than the size, separated by commas: "A4,Tray1" gives "A4".
            // Without a comma the whole value is kept.
            value = value.substr(0, value.find(','));
            ppdMarkOption(ppd.file, "PageSize", value.c_str());
            ppdMarkOption(ppd.file, "PageRegion", value.c_str());
        } else {
            ppdMarkOption(ppd.file, name.c_str(), value.c_str());
        }
    }
    return true;
}

// The option's value, else the PPD's marked choice, else null.
const char* Value(const Options& options, const Ppd& ppd, const char* name) {
    // The pointer returned belongs to `options` or to the PPD, so it must not outlive either.
    if (const char* value = options.Get(name)) return value;
    if (ppd.file != nullptr) {
        if (const ppd_choice_t* choice = ppdFindMarkedChoice(ppd.file, name)) return choice->choice;
    }
    return nullptr;
}

// The paper's name the job asks for: the PageSize option, or media's first
// part, else the PPD's marked choice.
std::string PaperName(const Options& options, const Ppd& ppd) {
    const char* media = options.Get("media");
    // PageSize wins when both are given. media is read straight from the options here, so it works
    // without a PPD too.
    if (options.Get("PageSize") == nullptr && media != nullptr) {
        const std::string value = media;
        return value.substr(0, value.find(','));
    }
    const char* size = Value(options, ppd, "PageSize");
    return size != nullptr ? size : "";
}

// Whether the paper is a borderless one ("4x6.Borderless").
bool Borderless(const std::string& paper) {
    const std::string suffix = kBorderlessSuffix;
    // The name must be longer than the suffix: ".Borderless" alone names no paper. Callers rely on
    // this when they cut the suffix off.
    return paper.size() > suffix.size() && paper.compare(paper.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The width of the job's paper in points, or 0 when it is unknown.
double PaperWidth(const Options& options, const Ppd& ppd) {
    if (ppd.file != nullptr) {
        // With no name given, ppdPageSize returns the size marked in the PPD, which OpenPpd has
        // already set from the job.
        const ppd_size_t* size = ppdPageSize(ppd.file, nullptr);
        return size != nullptr ? size->width : 0;
    }
    std::string name = PaperName(options, ppd);
    // The paper table knows only the plain names, so "4x6.Borderless" is looked up as "4x6".
    if (Borderless(name)) name.resize(name.size() - std::strlen(kBorderlessSuffix));
    const printpath::PaperSize* size = printpath::FindPaperSize(name);
    return size != nullptr ? size->widthPoints : 0;
}

// Whether the grey and black colour models are asked for: black ink alone.
bool AskedGrey(const Options& options, const Ppd& ppd) {
    const char* model = Value(options, ppd, "ColorModel");
    return Lower(model, "gray") || Lower(model, "grey") || Lower(model, "black");
}

// The entry, resolution and halftone of the job's print-quality; false when
// it names none it knows (UnknownOptionValues warns of that).
bool QualityOf(const Options& options, const Ppd& ppd, printpath::QualitySetting& setting) {
    // Taken from the job's options alone, never from the PPD, so a queue's defaults cannot pass
    // for a quality asked for. On false, `setting` is left as it was.
    const char* text = options.Get("print-quality");
    printpath::Quality quality;
    if (text == nullptr || !printpath::ParseQuality(text, quality)) return false;
    setting = printpath::SettingFor(quality, AskedGrey(options, ppd), PaperWidth(options, ppd));
    return true;
}

// An option not given leaves the field alone and counts as success, which keeps the value the mode
// entry set.
bool ReadField(const Options& options, const char* name, int16_t& field, std::string& error) {
    const char* value = options.Get(name);
    if (value == nullptr) return true;
    int64_t number = 0;
    // The range is checked before the cast, so 40000 is refused with a message and does not wrap
    // to -25536.
    if (!cli::ParseWholeNumber(value, INT16_MIN, INT16_MAX, number)) {
        error = std::string("option ") + name + "=" + value + ": " + cli::WholeNumberError(value, INT16_MIN, INT16_MAX);
        return false;
    }
    field = static_cast<int16_t>(number);
    return true;
}

}  // namespace

std::vector<std::string> UnknownOptionValues(const std::string& optionsText, const char* ppdPath) {
    const Options options(optionsText);
    std::vector<std::string> unknown;
    Ppd ppd;
    std::string error;
    if (!OpenPpd(ppdPath, options, ppd, error)) return unknown;  // the request's reading says why
    for (int i = 0; i < options.count; ++i) {
        const std::string name = options.list[i].name;
        const std::string value = options.list[i].value;
        const bool paper = name == "PageSize" || name == "media";
        printpath::Quality quality;
        // Tested ahead of the PPD because print-quality is checked against ParseQuality's own
        // values and needs no matching PPD option.
        if (name == "print-quality" && !printpath::ParseQuality(value, quality)) {
            unknown.push_back("option print-quality=" + value + " is not a print quality (3 draft, 4 normal, 5 high); "
                              "the queue's settings are used");
            continue;
        }
        // Without a PPD there are no choices to compare with, so only paper names are checked,
        // against the built-in table.
        if (ppd.file == nullptr) {
            const std::string asked = value.substr(0, value.find(','));
            const bool borderless = Borderless(asked);
            const printpath::PaperSize* size =
                printpath::FindPaperSize(borderless ? asked.substr(0, asked.size() - std::strlen(kBorderlessSuffix)) : asked);
            // A borderless form asked of a paper that has none counts as unknown too.
            // ReadRasterRequest likewise sets no size for it.
            if (paper && (size == nullptr || (borderless && !size->borderless))) {
                unknown.push_back("option " + name + "=" + value + " is not a paper size it knows; each page keeps its own size");
            }
            continue;
        }
        // media is looked up as PageSize, the PPD option it stands for.
        ppd_option_t* option = ppdFindOption(ppd.file, paper ? "PageSize" : name.c_str());
        // Options the PPD does not define, such as copies, are no choice of the queue's and pass
        // without a warning.
        if (option == nullptr) continue;
        const std::string choice = paper ? value.substr(0, value.find(',')) : value;
        if (ppdFindChoice(option, choice.c_str()) != nullptr) continue;
        std::string choices;
        for (int c = 0; c < option->num_choices; ++c) choices += std::string(c == 0 ? "" : ", ") + option->choices[c].choice;
        unknown.push_back("option " + name + "=" + value + " is not one of the queue's (" + choices + "); its default " +
                          option->defchoice + " is used");
    }
    return unknown;
}

// Fills in `request` step by step, so after a false return it may be partly changed and should not
// be used.
bool ReadJobRequest(const std::string& optionsText, const char* ppdPath, printpath::PrintRequest& request,
                    std::string& error) {
    const Options options(optionsText);
    Ppd ppd;
    if (!OpenPpd(ppdPath, options, ppd, error)) return false;

    // A print quality's entry and halftone, unless the job names its own.
    printpath::QualitySetting quality{};
    const bool qualityAsked = QualityOf(options, ppd, quality);
    char letter = kDefaultEntry;
    const char* entry = Value(options, ppd, "InkbandEntry");
    // Value may have found only the PPD's default. That must not override the entry print-quality
    // brings, so it is dropped unless the job itself names one. The order is thus the job's entry,
    // the quality's, the PPD's, kDefaultEntry.
    if (qualityAsked && options.Get("InkbandEntry") == nullptr) entry = nullptr;
    if (qualityAsked) letter = quality.entry;
    if (entry != nullptr) {
        // The length is tested first, so "AB" is refused and not read as A, and an empty value is
        // refused as well.
        if (std::strlen(entry) != 1 || kit::FindCatalogEntry(entry[0]) == nullptr) {
            error = std::string("option InkbandEntry=") + entry + ": not a mode entry A to N";
            return false;
        }
        letter = entry[0];
    }
    // Sets the whole choice, so it has to come before the loop, whose options change single fields
    // of it.
    request.choice = kit::ChoiceForEntry(letter);
    // Driven by the table: each entry names a queue option and the member it sets.
    for (const kit::ChoiceField& field : kit::kChoiceFields) {
        if (!ReadField(options, field.queueOption, request.choice.*field.member, error)) return false;
    }

    // The pages of each copy that print (CUPS' page-ranges).
    if (const char* ranges = options.Get("page-ranges")) {
        std::string problem;
        if (!printpath::ParsePageRanges(ranges, request.pages, problem)) {
            error = std::string("option page-ranges=") + ranges + ": " + problem;
            return false;
        }
    }

    request.borderless = Borderless(PaperName(options, ppd));
    // The grey and black colour models print in black ink alone, greys from
    // colours by the print path's one rule.
    request.grey = AskedGrey(options, ppd);

    // Stays false when neither the job nor the PPD says anything; a value that is neither yes nor
    // no is an error, not a default.
    request.formFeed = false;
    if (const char* formFeed = Value(options, ppd, "InkbandFormFeed")) {
        if (Lower(formFeed, "true") || Lower(formFeed, "yes") || Lower(formFeed, "on")) {
            request.formFeed = true;
        } else if (!(Lower(formFeed, "false") || Lower(formFeed, "no") || Lower(formFeed, "off"))) {
            error = std::string("option InkbandFormFeed=") + formFeed + ": not True or False";
            return false;
        }
    }

    request.halftone = qualityAsked ? quality.halftone : printpath::Halftone::kErrorDiffusion;
    const char* halftone = Value(options, ppd, "InkbandHalftone");
    // The same rule as for the entry: a halftone that is only the PPD's default gives way to the
    // quality's.
    if (qualityAsked && options.Get("InkbandHalftone") == nullptr) halftone = nullptr;
    if (halftone != nullptr) {
        if (Lower(halftone, "dither")) {
            request.halftone = printpath::Halftone::kOrderedDither;
        } else if (!Lower(halftone, "diffusion")) {
            error = std::string("option InkbandHalftone=") + halftone + ": not Diffusion or Dither";
            return false;
        }
    }
    return true;
}

// With a PPD, the raster settings come from running its marked choices; without one, only what the
// options name is set and the rest of `request` keeps the caller's values.
bool ReadRasterRequest(const std::string& optionsText, const char* ppdPath, printpath::GhostscriptRequest& request,
                       std::string& error) {
    const Options options(optionsText);
    Ppd ppd;
    if (!OpenPpd(ppdPath, options, ppd, error)) return false;
    const std::string paper = PaperName(options, ppd);
    const bool borderless = Borderless(paper);
    // A print quality's resolution, unless the job names its own.
    printpath::QualitySetting quality{};
    // QualityOf stands first in the test so that `quality` is filled in before anything uses its
    // dpi.
    const bool qualityResolution = QualityOf(options, ppd, quality) && options.Get("Resolution") == nullptr;
    if (ppd.file == nullptr) {
        if (qualityResolution) request.xdpi = request.ydpi = quality.dpi;
        const std::string name = borderless ? paper.substr(0, paper.size() - std::strlen(kBorderlessSuffix)) : paper;
        if (const printpath::PaperSize* size = printpath::FindPaperSize(name)) {
            // Skipped when borderless is asked of a paper that cannot print so; the request's page
            // size and margins then stay as the caller set them.
            if (size->borderless || !borderless) {
                request.pageWidthPoints = size->widthPoints;
                request.pageHeightPoints = size->heightPoints;
                request.margins = printpath::SheetMargins(size->widthPoints, size->heightPoints, borderless);
            }
        }
        if (const char* resolution = options.Get("Resolution")) {
            std::string text = resolution;
            // Takes "360dpi" and "360" alike. A bare "dpi" keeps its letters and fails as a number
            // below.
            if (text.size() > 3 && text.compare(text.size() - 3, 3, "dpi") == 0) text.resize(text.size() - 3);
            int64_t dpi = 0;
            if (!cli::ParseWholeNumber(text, 36, 4800, dpi)) {
                error = std::string("option Resolution=") + resolution + ": not a resolution from 36dpi to 4800dpi";
                return false;
            }
            request.xdpi = request.ydpi = static_cast<uint32_t>(dpi);
        }
        return true;
    }
    // Has to come before cupsRasterInterpretPPD, which runs the code of the choices marked at that
    // moment; marked later, the quality's resolution would have no effect.
    if (qualityResolution) ppdMarkOption(ppd.file, "Resolution", (std::to_string(quality.dpi) + "dpi").c_str());
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    if (cupsRasterInterpretPPD(&header, ppd.file, options.count, options.list, nullptr) != 0) {
        error = std::string("the PPD's options give no raster: ") + cupsRasterErrorString();
        return false;
    }
    // The header as the raster will carry it, checked as the filter will.
    header.cupsWidth = header.cupsWidth != 0 ? header.cupsWidth : 1;
    header.cupsHeight = header.cupsHeight != 0 ? header.cupsHeight : 1;
    printpath::PageFormat format;
    if (!printpath::FormatFromHeader(header, format, error)) {
        error = "the queue's colour model: " + error;
        return false;
    }
    // Across and down are copied separately, as a PPD may give them different values.
    // PlacementForPaper refuses such a pair later when a page is to be laid on the paper.
    request.xdpi = header.HWResolution[0];
    request.ydpi = header.HWResolution[1];
    request.space = format.space;
    request.bitsPerColour = format.bitsPerColour;
    request.order = format.order;
    // The header holds PageSize in whole points, so a paper with a fractional size loses its
    // fraction here, unlike on the path without a PPD.
    request.pageWidthPoints = header.PageSize[0];
    request.pageHeightPoints = header.PageSize[1];
    // Margins come from the print path's own rule and not from the header, so both paths use the
    // same one. Borderless is known from the paper's name alone.
    request.margins = printpath::SheetMargins(request.pageWidthPoints, request.pageHeightPoints, borderless);
    return true;
}

}  // namespace inkband::filter
