// What a file holds, told by its first bytes: a PNG, JPEG or TIFF image, PDF,
// PostScript, or CUPS or PWG raster.
#pragma once

#include <string>

namespace inkband::printpath {

enum class InputKind { kPng, kJpeg, kTiff, kPdf, kPostScript, kRaster, kUnknown };

// "a PNG, JPEG or TIFF image, PDF, PostScript or CUPS/PWG raster file": what
// a file must be to print.
inline constexpr const char* kKindsTaken = "a PNG, JPEG or TIFF image, PDF, PostScript or CUPS/PWG raster file";

// The kind of the file at `path`; false with `error` when it cannot be read.
bool DetectInputKind(const std::string& path, InputKind& kind, std::string& error);

const char* InputKindName(InputKind kind);

}  // namespace inkband::printpath
