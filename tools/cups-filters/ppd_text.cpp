#include "cups-filters/ppd_text.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "cups-filters/queue_options.h"
#include "kit/line_limits.h"

namespace inkband::filter {

namespace {

constexpr std::array<uint32_t, 5> kResolutions = {300, 360, 600, 720, 1200};
constexpr double kMarginPoints = 9;  // 1/8 inch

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
    if (result.back() == '.') result.pop_back();
    return result;
}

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

}  // namespace

std::span<const uint32_t> QueueResolutions() { return kResolutions; }

uint32_t PageWidthPixels(const printpath::PaperSize& size, uint32_t dpi) {
    return static_cast<uint32_t>(std::ceil(size.widthPoints * dpi / 72.0));
}

bool EntryTakesPage(const kit::CatalogEntry& entry, const printpath::PaperSize& size, uint32_t dpi) {
    return PageWidthPixels(size, dpi) <= static_cast<uint32_t>(kit::EntryLineLimit(entry).pixels);
}

std::string QueuePpd(const std::string& version) {
    std::string ppd;
    auto line = [&ppd](const std::string& text) { ppd += text + "\n"; };
    line("*PPD-Adobe: \"4.3\"");
    line("*% The inkband print queue: pages as CUPS raster, printed by rastertoinkband");
    line("*% through the inkband module; PDF and PostScript rendered by gstoinkband.");
    line("*FormatVersion: \"4.3\"");
    line("*FileVersion: \"" + version + "\"");
    line("*LanguageVersion: English");
    line("*LanguageEncoding: ISOLatin1");
    line("*PCFileName: \"INKBAND.PPD\"");
    line("*Manufacturer: \"inkband\"");
    line("*Product: \"(inkband)\"");
    line("*ModelName: \"inkband inkjet\"");
    line("*ShortNickName: \"inkband inkjet\"");
    line("*NickName: \"inkband inkjet, " + version + "\"");
    line("*PSVersion: \"(3010.000) 0\"");
    line("*LanguageLevel: \"3\"");
    line("*ColorDevice: True");
    line("*DefaultColorSpace: RGB");
    line("*FileSystem: False");
    line("*Throughput: \"1\"");
    line("*LandscapeOrientation: Plus90");
    line("*TTRasterizer: Type42");
    line("*cupsVersion: 2.4");
    line("*cupsManualCopies: True");
    // Source type, the printer's own type, cost, program.
    line("*cupsFilter2: \"application/vnd.cups-raster application/vnd.inkband 0 rastertoinkband\"");
    line("*cupsFilter2: \"image/pwg-raster application/vnd.inkband 0 rastertoinkband\"");
    line("*cupsFilter2: \"application/pdf application/vnd.inkband 100 gstoinkband\"");
    line("*cupsFilter2: \"application/postscript application/vnd.inkband 100 gstoinkband\"");
    line("");

    const auto sizes = printpath::PaperSizes();
    line("*OpenUI *PageSize/Media Size: PickOne");
    line("*OrderDependency: 10 AnySetup *PageSize");
    line(std::string("*DefaultPageSize: ") + sizes[0].name);
    for (const printpath::PaperSize& size : sizes) {
        line(std::string("*PageSize ") + size.name + "/" + size.text + ": \"<</PageSize[" + Number(size.widthPoints) +
             " " + Number(size.heightPoints) + "]/ImagingBBox null>>setpagedevice\"");
    }
    line("*CloseUI: *PageSize");
    line("");
    line("*OpenUI *PageRegion/Media Size: PickOne");
    line("*OrderDependency: 10 AnySetup *PageRegion");
    line(std::string("*DefaultPageRegion: ") + sizes[0].name);
    for (const printpath::PaperSize& size : sizes) {
        line(std::string("*PageRegion ") + size.name + "/" + size.text + ": \"<</PageSize[" +
             Number(size.widthPoints) + " " + Number(size.heightPoints) + "]/ImagingBBox null>>setpagedevice\"");
    }
    line("*CloseUI: *PageRegion");
    line("");
    // The raster covers the whole sheet; the printable area keeps a margin.
    line(std::string("*DefaultImageableArea: ") + sizes[0].name);
    for (const printpath::PaperSize& size : sizes) {
        line(std::string("*ImageableArea ") + size.name + "/" + size.text + ": \"" + Number(kMarginPoints) + " " +
             Number(kMarginPoints) + " " + Number(size.widthPoints - kMarginPoints) + " " +
             Number(size.heightPoints - kMarginPoints) + "\"");
    }
    line(std::string("*DefaultPaperDimension: ") + sizes[0].name);
    for (const printpath::PaperSize& size : sizes) {
        line(std::string("*PaperDimension ") + size.name + "/" + size.text + ": \"" + Number(size.widthPoints) + " " +
             Number(size.heightPoints) + "\"");
    }
    line("");

    line("*OpenUI *Resolution/Resolution: PickOne");
    line("*OrderDependency: 20 AnySetup *Resolution");
    line("*DefaultResolution: " + std::to_string(kDefaultResolution) + "dpi");
    for (const uint32_t dpi : kResolutions) {
        const std::string value = std::to_string(dpi);
        line("*Resolution " + value + "dpi/" + value + " dpi: \"<</HWResolution[" + value + " " + value +
             "]>>setpagedevice\"");
    }
    line("*CloseUI: *Resolution");
    line("");

    line("*OpenUI *ColorModel/Colour Model: PickOne");
    line("*OrderDependency: 30 AnySetup *ColorModel");
    line(std::string("*DefaultColorModel: ") + kColourModels[0].name);
    for (const ColourModel& model : kColourModels) {
        line(std::string("*ColorModel ") + model.name + "/" + model.text + ": \"<</cupsColorSpace " +
             std::to_string(model.space) + "/cupsBitsPerColor " + std::to_string(model.bits) +
             "/cupsColorOrder 0>>setpagedevice\"");
    }
    line("*CloseUI: *ColorModel");
    line("");

    line("*OpenUI *InkbandEntry/Print Mode: PickOne");
    line("*OrderDependency: 40 AnySetup *InkbandEntry");
    line(std::string("*DefaultInkbandEntry: ") + kDefaultEntry);
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        line(std::string("*InkbandEntry ") + entry.letter + "/" + EntryText(entry) + ": \"\"");
    }
    line("*CloseUI: *InkbandEntry");
    line("");
    line("*OpenUI *InkbandFormFeed/Form-Feed Job: Boolean");
    line("*OrderDependency: 50 AnySetup *InkbandFormFeed");
    line("*DefaultInkbandFormFeed: False");
    line("*InkbandFormFeed True/Yes: \"\"");
    line("*InkbandFormFeed False/No: \"\"");
    line("*CloseUI: *InkbandFormFeed");
    line("");
    line("*OpenUI *InkbandHalftone/Halftone: PickOne");
    line("*OrderDependency: 60 AnySetup *InkbandHalftone");
    line("*DefaultInkbandHalftone: Diffusion");
    line("*InkbandHalftone Diffusion/Error Diffusion: \"\"");
    line("*InkbandHalftone Dither/Ordered Dither: \"\"");
    line("*CloseUI: *InkbandHalftone");
    line("");

    // A mode entry's band buffers hold lines up to its width limit: the
    // page sizes and resolutions that would need longer lines are not
    // offered with it.
    // A conflict is resolved by going to the default resolution, where
    // every entry takes every size.
    line("*% Page sizes and resolutions whose lines a mode entry cannot take.");
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        const std::string name = std::string("LineWidth") + entry.letter;
        bool any = false;
        for (const uint32_t dpi : kResolutions) {
            for (const printpath::PaperSize& size : sizes) {
                if (EntryTakesPage(entry, size, dpi)) continue;
                line("*cupsUIConstraints " + name + ": \"*InkbandEntry " + entry.letter + " *Resolution " +
                     std::to_string(dpi) + "dpi *PageSize " + size.name + "\"");
                any = true;
            }
        }
        if (any) line("*cupsUIResolver " + name + ": \"*Resolution " + std::to_string(kDefaultResolution) + "dpi\"");
    }
    return ppd;
}

}  // namespace inkband::filter
