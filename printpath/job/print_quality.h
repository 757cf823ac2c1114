// Print quality in words: draft, normal and best, each a mode entry, a
// resolution and a halftone, for colour and for black ink alone:
//
//   quality  colour                      black ink alone
//   draft    entry B, 300 dpi, dither    entry D, 300 dpi, dither
//   normal   entry K, 360 dpi, diffusion entry E, 360 dpi, diffusion
//   best     entry N, 720 dpi, diffusion entry E, 720 dpi, diffusion
//
// Best falls back to 600 dpi, then 360, on paper too wide for the entry's
// lines at 720. The entry letters, a resolution and a halftone given as
// well replace the quality's own.
#pragma once

#include <cstdint>
#include <string>

#include "printpath/stages/halftone.h"

namespace inkband::printpath {

enum class Quality { kDraft, kNormal, kBest };

struct QualitySetting {
    char entry;
    uint32_t dpi;
    Halftone halftone;
};

// "draft", "normal" or "best" (the queue's print-quality: 3, 4 or 5, or
// draft, normal and high); false for anything else.
bool ParseQuality(const std::string& text, Quality& quality);

// The quality's entry, resolution and halftone, for colour or black ink
// alone (`grey`); the resolution the highest of its own whose lines the
// entry takes on paper `paperWidthPoints` wide (0: the first).
QualitySetting SettingFor(Quality quality, bool grey, double paperWidthPoints);

}  // namespace inkband::printpath
