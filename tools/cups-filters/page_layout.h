// How a page is laid on the sheet, from a filter's CUPS options: IPP's
// print-scaling and CUPS' fit-to-page, and orientation-requested.
//   print-scaling=auto|auto-fit|fill|fit|none   (over fit-to-page when both
//                                               are given)
//   fit-to-page=true|false                      fit, or none
//   orientation-requested=3|4|5|6               portrait, landscape, reverse
//                                               landscape, reverse portrait
//                                               (the keywords too)
//   landscape                                   lp's -o landscape: as
//                                               orientation-requested=4
//                                               when that is not given
// What each means for documents and for images is in ApplyToDocument and
// ApplyToImage.
#pragma once

#include <string>
#include <vector>

#include "printpath/sources/ghostscript.h"
#include "printpath/sources/placed_image.h"

namespace inkband::filter {

enum class Scaling { kAuto, kAutoFit, kFill, kFit, kNone };

struct PageLayout {
    Scaling scaling = Scaling::kAuto;
    // Quarters the page is turned counter-clockwise on the sheet: 0
    // portrait, 1 landscape (the page's top to the sheet's left edge, as the
    // PPD's Plus90 says), 2 reverse portrait, 3 reverse landscape; -1 when
    // no orientation is asked for.
    int quarterTurns = -1;
};

// The layout the options ask for. A value it does not know is named in
// `warnings` ("option print-scaling=zoom is not one of auto, auto-fit, fill,
// fit, none; auto is used") and the default taken.
PageLayout ReadPageLayout(const std::string& options, std::vector<std::string>& warnings);

// The paper of `raster` (the queue's, ReadRasterRequest's; without one the
// PPD's default paper) in pixels at its resolution, rounded as inkband-print
// rounds it, and its printable area from the request's margins, for laying
// a page on it. False with `error` for a resolution
// that is not square.
bool PlacementForPaper(const printpath::GhostscriptRequest& raster, printpath::Placement& placement, std::string& error);

// A document rendered by Ghostscript: fitted to the paper for every scaling
// but none (auto, auto-fit and fill mean fit: Ghostscript scales a page
// whole, and a document's edges are not to be cropped), unscaled for none.
void ApplyToDocument(const PageLayout& layout, printpath::GhostscriptRequest& request);

// A document whose pages are to be turned (landscape, reverse landscape,
// reverse portrait): Ghostscript's own fitting would turn each page to the
// paper's shape by itself, so it renders every page at its own size instead
// (8-bit sRGB; the job makes grey of it for a grey colour model), and the print path lays it on
// the paper as it lays an image: turned as asked, fitted to the paper
// (centred at its own size for none). False, changing nothing, when the
// layout turns no page.
bool TurnDocument(const PageLayout& layout, printpath::GhostscriptRequest& request, printpath::Placement& placement,
                  std::string& error);

// An image laid on the paper: fit scales it to the paper, none lays it at
// its actual size, fill covers the whole sheet (cropping what reaches past
// it), auto and auto-fit fit it when it is larger than the paper at its
// actual size and keep that size otherwise. An orientation asked for turns
// it so, whatever its shape; without one it is turned to the paper's.
void ApplyToImage(const PageLayout& layout, printpath::Placement& placement);

}  // namespace inkband::filter
