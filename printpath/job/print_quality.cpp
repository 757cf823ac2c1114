/*
 * Maps a quality's name or number to a Quality, and a Quality to its entry, resolution and
 * halftone, both by searching one constant table. The resolution is settled at lookup, from the
 * row's list and the entry's line limit.
 */
#include "printpath/job/print_quality.h"

#include <cmath>

#include "kit/line_limits.h"
#include "kit/mode_catalog.h"

namespace inkband::printpath {

namespace {

struct QualityRow {
    Quality quality;
    const char* names[3];  // the command line's, the queue's number and word
    char colourEntry;
    char greyEntry;
    uint32_t dpi[3];       // in the order tried; 0 ends the list
    Halftone halftone;
};

constexpr QualityRow kQualities[] = {
    {Quality::kDraft, {"draft", "3", "draft"}, 'B', 'D', {300, 0, 0}, Halftone::kOrderedDither},
    {Quality::kNormal, {"normal", "4", "normal"}, 'K', 'E', {360, 0, 0}, Halftone::kErrorDiffusion},
    {Quality::kBest, {"best", "5", "high"}, 'N', 'E', {720, 600, 360}, Halftone::kErrorDiffusion},
};

}  // namespace

// The match is exact and case-sensitive; `quality` keeps its old value when nothing matches.
bool ParseQuality(const std::string& text, Quality& quality) {
    for (const QualityRow& row : kQualities) {
        for (const char* name : row.names) {
            if (text == name) {
                quality = row.quality;
                return true;
            }
        }
    }
    return false;
}

QualitySetting SettingFor(Quality quality, bool grey, double paperWidthPoints) {
    for (const QualityRow& row : kQualities) {
        if (row.quality != quality) continue;
        const char entry = grey ? row.greyEntry : row.colourEntry;
        const int32_t limit = kit::EntryLineLimit(*kit::FindCatalogEntry(entry)).pixels;
        uint32_t dpi = row.dpi[0];
        for (const uint32_t candidate : row.dpi) {
            if (candidate == 0) break;
            dpi = candidate;
            // Paper 612 points wide needs 6120 pixels at 720 dpi and 5100 at 600, so a limit of
            // 5500 would pick 600. When no candidate fits, the last one tried stays.
            if (paperWidthPoints <= 0 || std::round(paperWidthPoints * candidate / 72.0) <= limit) break;
        }
        return {entry, dpi, row.halftone};
    }
    return {'K', 360, Halftone::kErrorDiffusion};
}

}  // namespace inkband::printpath
