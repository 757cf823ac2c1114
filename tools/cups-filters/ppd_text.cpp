/*
 * Builds the queue's PPD as one string that each writer appends to, from the paper and mode-entry
 * tables and the constants here. Each option table pairs a keyword with a function that makes its
 * choices, so WriteUiOption and WriteChoices print every option the same way. QueuePpd sets the
 * order: header, paper options, sheet lists, job options, then the constraints, which name options
 * already written. QueueSheets and EntryTakesPage are shared with that writing, so the sizes
 * offered and the sizes constrained come from the same lists.
 */
#include "cups-filters/ppd_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cups-filters/queue_options.h"
#include "kit/line_limits.h"

namespace inkband::filter {

namespace {

// kDefaultResolution has to be one of these: the PPD's default choice and every line-width
// resolver name it, and a PPD default must be a choice that exists.
constexpr std::array<uint32_t, 5> kResolutions = {300, 360, 600, 720, 1200};

// The name is what a job passes as ColorModel. AskedGrey in queue_options.cpp recognises Gray and
// Black by name, so renaming either one here also changes which jobs print in black ink alone.
struct ColourModel {
    const char* name;
    const char* text;
    unsigned space;  // cupsColorSpace
    int bits;
};
// sRGB 19, CMYK 6, sW 18, K 3 (CUPS raster colour space numbers).
constexpr ColourModel kColourModels[] = {
    {"RGB", "Colour (sRGB)", 19, 8},
    {"CMYK", "Colour (CMYK)", 6, 8},
    {"Gray", "Greyscale", 18, 8},
    {"Black", "Black and white", 3, 1},
};

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string result = text;
    while (result.back() == '0') result.pop_back();
    // Reached by whole numbers, whose decimals were all zeros: "300." loses its point here.
    if (result.back() == '.') result.pop_back();
    return result;
}

// The dialogue's text for a mode entry: its plane letters run together, then one level count per
// plane in the same order. Two planes K and C with 2 and 4 levels would read "KC, levels 2 4".
std::string EntryText(const kit::CatalogEntry& entry) {
    std::string planes;
    std::string levels;
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        planes += entry.inputs[i].letter;
        levels += ' ';
        levels += std::to_string(entry.inputs[i].levels);
    }
    // No colon in a PPD choice's text: it would end the text.
    std::string text = std::string("Entry ") + entry.letter + ", " + planes + ", levels" + levels;
    if (entry.tenPlanes) text += ", ten planes";
    return text;
}

// One choice of an option: `*Keyword name/text: "value"`.
struct PpdChoice {
    std::string name;
    std::string text;
    std::string value;
};

// An option's choices and the one chosen by default.
struct PpdChoices {
    std::string defaultName;
    std::vector<PpdChoice> choices;
};

// Every paper size, and the borderless one of each size that prints so,
// with the value that `value` makes of it.
template <typename Value>
PpdChoices PaperSizeChoices(Value value) {
    // The first paper of the table is the default. QueueSheets begins with the same paper, so the
    // default is always among the choices.
    PpdChoices list{printpath::PaperSizes()[0].name, {}};
    for (const QueueSheet& sheet : QueueSheets()) list.choices.push_back({sheet.name, sheet.text, value(sheet)});
    return list;
}

PpdChoices MediaSizeChoices() {
    return PaperSizeChoices([](const QueueSheet& sheet) {
        // A size is given as the PostScript that selects it, which cupsRasterInterpretPPD later
        // runs to fill in the raster header.
        return "<</PageSize[" + Number(sheet.size->widthPoints) + " " + Number(sheet.size->heightPoints) +
               "]/ImagingBBox null>>setpagedevice";
    });
}

// The raster covers the whole sheet; the printable area keeps the paper's
// margins, or none for a borderless size.
PpdChoices ImageableAreaChoices() {
    return PaperSizeChoices([](const QueueSheet& sheet) {
        const printpath::PaperSize& size = *sheet.size;
        const printpath::Margins m = printpath::SheetMargins(size.widthPoints, size.heightPoints, sheet.borderless);
        // PPD order is left, bottom, right, top, measured from the sheet's lower left corner.
        // Right and top are therefore positions and not margins: a sheet 612 points wide with a
        // right margin of 9 gives 603.
        return Number(m.left) + " " + Number(m.bottom) + " " + Number(size.widthPoints - m.right) + " " +
               Number(size.heightPoints - m.top);
    });
}

PpdChoices PaperDimensionChoices() {
    return PaperSizeChoices([](const QueueSheet& sheet) {
        return Number(sheet.size->widthPoints) + " " + Number(sheet.size->heightPoints);
    });
}

// Choices are spelled "360dpi". ReadRasterRequest marks a print quality's resolution by that same
// spelling, so the suffix must stay alike in both places.
PpdChoices ResolutionChoices() {
    PpdChoices list{std::to_string(kDefaultResolution) + "dpi", {}};
    for (const uint32_t dpi : kResolutions) {
        const std::string value = std::to_string(dpi);
        list.choices.push_back({value + "dpi", value + " dpi", "<</HWResolution[" + value + " " + value + "]>>setpagedevice"});
    }
    return list;
}

PpdChoices ColourModelChoices() {
    PpdChoices list{kColourModels[0].name, {}};
    for (const ColourModel& model : kColourModels) {
        // Colour order 0 is CUPS' chunky order: the colours of a pixel lie together instead of in
        // separate planes.
        list.choices.push_back({model.name, model.text,
                                "<</cupsColorSpace " + std::to_string(model.space) + "/cupsBitsPerColor " +
                                    std::to_string(model.bits) + "/cupsColorOrder 0>>setpagedevice"});
    }
    return list;
}

PpdChoices EntryChoices() {
    PpdChoices list{std::string(1, kDefaultEntry), {}};
    // The value is empty because an entry changes nothing in the raster. ReadJobRequest reads the
    // choice by its name, the single letter.
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) list.choices.push_back({std::string(1, entry.letter), EntryText(entry), ""});
    return list;
}

// The names are what ReadJobRequest compares, ignoring case; the texts are only shown to the user.
PpdChoices FormFeedChoices() { return {"False", {{"True", "Yes", ""}, {"False", "No", ""}}}; }

PpdChoices HalftoneChoices() { return {"Diffusion", {{"Diffusion", "Error Diffusion", ""}, {"Dither", "Ordered Dither", ""}}}; }

// An option the print dialogue offers: OpenUI ... CloseUI.
struct UiOption {
    const char* keyword;
    const char* text;
    const char* kind;  // PickOne or Boolean
    int order;         // its place among the options set up before the job (AnySetup)
    PpdChoices (*choices)();
};

// The page size and the region of the page, which the PPD gives the same sizes.
constexpr UiOption kPaperOptions[] = {
    {"PageSize", "Media Size", "PickOne", 10, &MediaSizeChoices},
    {"PageRegion", "Media Size", "PickOne", 10, &MediaSizeChoices},
};

// The sheet's sizes outside the dialogue: its printable area and dimensions.
struct SheetList {
    const char* keyword;
    PpdChoices (*choices)();
};
// Written by WriteChoices alone, without OpenUI and CloseUI, so no dialogue shows them. Their
// names must match PageSize's choices, which holds because both come from QueueSheets.
constexpr SheetList kSheetLists[] = {
    {"ImageableArea", &ImageableAreaChoices},
    {"PaperDimension", &PaperDimensionChoices},
};

constexpr UiOption kJobOptions[] = {
    {"Resolution", "Resolution", "PickOne", 20, &ResolutionChoices},
    {"ColorModel", "Colour Model", "PickOne", 30, &ColourModelChoices},
    {"InkbandEntry", "Print Mode", "PickOne", 40, &EntryChoices},
    {"InkbandFormFeed", "Form-Feed Job", "Boolean", 50, &FormFeedChoices},
    {"InkbandHalftone", "Halftone", "PickOne", 60, &HalftoneChoices},
};

void Line(std::string& ppd, const std::string& text) { ppd += text + "\n"; }

// The version is put inside quoted values as it stands, so it must hold no double quote.
void WriteHeader(std::string& ppd, const std::string& version) {
    const printpath::Margins& m = printpath::kStandardMargins;
    Line(ppd, "*PPD-Adobe: \"4.3\"");
    Line(ppd, "*% The inkband print queue: pages as CUPS raster, printed by rastertoinkband");
    Line(ppd, "*% through the inkband module; PDF and PostScript rendered by gstoinkband;");
    Line(ppd, "*% PNG, JPEG and TIFF images laid on the paper by imagetoinkband.");
    Line(ppd, "*FormatVersion: \"4.3\"");
    Line(ppd, "*FileVersion: \"" + version + "\"");
    Line(ppd, "*LanguageVersion: English");
    Line(ppd, "*LanguageEncoding: ISOLatin1");
    Line(ppd, "*PCFileName: \"INKBAND.PPD\"");
    Line(ppd, "*Manufacturer: \"inkband\"");
    Line(ppd, "*Product: \"(inkband)\"");
    Line(ppd, "*ModelName: \"inkband inkjet\"");
    Line(ppd, "*ShortNickName: \"inkband inkjet\"");
    Line(ppd, "*NickName: \"inkband inkjet, " + version + "\"");
    Line(ppd, "*PSVersion: \"(3010.000) 0\"");
    Line(ppd, "*LanguageLevel: \"3\"");
    Line(ppd, "*ColorDevice: True");
    Line(ppd, "*DefaultColorSpace: RGB");
    Line(ppd, "*FileSystem: False");
    Line(ppd, "*Throughput: \"1\"");
    Line(ppd, "*LandscapeOrientation: Plus90");
    Line(ppd, "*TTRasterizer: Type42");
    Line(ppd, "*cupsVersion: 2.4");
    // Tells CUPS that the printer makes no copies by itself, so the copies have to be made before
    // the data reaches it.
    Line(ppd, "*cupsManualCopies: True");
    // Left, bottom, right, top: the margins of a custom size.
    Line(ppd, "*HWMargins: " + Number(m.left) + " " + Number(m.bottom) + " " + Number(m.right) + " " + Number(m.top));
    // Source type, the printer's own type, cost, program.
    Line(ppd, "*cupsFilter2: \"application/vnd.cups-raster application/vnd.inkband 0 rastertoinkband\"");
    Line(ppd, "*cupsFilter2: \"image/pwg-raster application/vnd.inkband 0 rastertoinkband\"");
    // The cost of 100, against 0 for raster, weighs when CUPS compares filter chains: it takes the
    // cheapest one that leads to the printer's type.
    Line(ppd, "*cupsFilter2: \"application/pdf application/vnd.inkband 100 gstoinkband\"");
    Line(ppd, "*cupsFilter2: \"application/postscript application/vnd.inkband 100 gstoinkband\"");
    Line(ppd, "*cupsFilter2: \"image/png application/vnd.inkband 100 imagetoinkband\"");
    Line(ppd, "*cupsFilter2: \"image/jpeg application/vnd.inkband 100 imagetoinkband\"");
    Line(ppd, "*cupsFilter2: \"image/tiff application/vnd.inkband 100 imagetoinkband\"");
    Line(ppd, "");
}

// `*DefaultKeyword: name`, then a line per choice.
void WriteChoices(std::string& ppd, const std::string& keyword, const PpdChoices& list) {
    Line(ppd, "*Default" + keyword + ": " + list.defaultName);
    for (const PpdChoice& choice : list.choices) {
        Line(ppd, "*" + keyword + " " + choice.name + "/" + choice.text + ": \"" + choice.value + "\"");
    }
}

void WriteUiOption(std::string& ppd, const UiOption& option) {
    const std::string keyword = option.keyword;
    Line(ppd, "*OpenUI *" + keyword + "/" + option.text + ": " + option.kind);
    Line(ppd, "*OrderDependency: " + std::to_string(option.order) + " AnySetup *" + keyword);
    WriteChoices(ppd, keyword, option.choices());
    Line(ppd, "*CloseUI: *" + keyword);
    Line(ppd, "");
}

// A mode entry's band buffers hold lines up to its width limit: the page
// sizes and resolutions that would need longer lines are not offered with
// it. A conflict is resolved by going to the default resolution, where
// every entry takes every size.
void WriteLineWidthConstraints(std::string& ppd) {
    Line(ppd, "*% Page sizes and resolutions whose lines a mode entry cannot take.");
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        // All of an entry's conflicts share one name, such as LineWidthA, and so one resolver.
        const std::string name = std::string("LineWidth") + entry.letter;
        bool any = false;
        for (const uint32_t dpi : kResolutions) {
            for (const QueueSheet& sheet : QueueSheets()) {
                // Borderless sheets are tested too. They have their paper's width, so they
                // conflict at the same resolutions, but need lines of their own because PageSize
                // names them separately.
                if (EntryTakesPage(entry, *sheet.size, dpi)) continue;
                Line(ppd, "*cupsUIConstraints " + name + ": \"*InkbandEntry " + entry.letter + " *Resolution " +
                              std::to_string(dpi) + "dpi *PageSize " + sheet.name + "\"");
                any = true;
            }
        }
        // An entry that takes every page gets no resolver, as there would be no constraint for it
        // to belong to.
        if (any) Line(ppd, "*cupsUIResolver " + name + ": \"*Resolution " + std::to_string(kDefaultResolution) + "dpi\"");
    }
}

}  // namespace

std::span<const uint32_t> QueueResolutions() { return kResolutions; }

// Each sheet points into the table PaperSizes gives, so the pointer is good only as long as that
// table is.
std::vector<QueueSheet> QueueSheets() {
    std::vector<QueueSheet> sheets;
    for (const printpath::PaperSize& size : printpath::PaperSizes()) {
        sheets.push_back({size.name, size.text, &size, false});
    }
    for (const printpath::PaperSize& size : printpath::PaperSizes()) {
        if (!size.borderless) continue;
        sheets.push_back({std::string(size.name) + kBorderlessSuffix, std::string(size.text) + ", borderless", &size, true});
    }
    return sheets;
}

// The match is exact, case included. The result points into `sheets` and must not be used after
// that vector changes or goes away.
const QueueSheet* FindQueueSheet(const std::vector<QueueSheet>& sheets, const std::string& name) {
    for (const QueueSheet& sheet : sheets) {
        if (sheet.name == name) return &sheet;
    }
    return nullptr;
}

uint32_t PageWidthPixels(const printpath::PaperSize& size, uint32_t dpi) {
    // Rounding up keeps the limit honest for a part pixel: 595.28 points at 360 dpi is 2976.4,
    // counted as 2977.
    return static_cast<uint32_t>(std::ceil(size.widthPoints * dpi / 72.0));
}

// Only the width counts, since the limit is on a line's length; the page's height plays no part.
bool EntryTakesPage(const kit::CatalogEntry& entry, const printpath::PaperSize& size, uint32_t dpi) {
    return PageWidthPixels(size, dpi) <= static_cast<uint32_t>(kit::EntryLineLimit(entry).pixels);
}

std::string QueuePpd(const std::string& version) {
    std::string ppd;
    WriteHeader(ppd, version);
    for (const UiOption& option : kPaperOptions) WriteUiOption(ppd, option);
    for (const SheetList& list : kSheetLists) WriteChoices(ppd, list.keyword, list.choices());
    Line(ppd, "");
    for (const UiOption& option : kJobOptions) WriteUiOption(ppd, option);
    WriteLineWidthConstraints(ppd);
    return ppd;
}

}  // namespace inkband::filter
