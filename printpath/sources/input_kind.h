// What a file holds, told by its first bytes: PNG, PDF, PostScript, or CUPS
// or PWG raster.
#pragma once

#include <string>

namespace inkband::printpath {

enum class InputKind { kPng, kPdf, kPostScript, kRaster, kUnknown };

// The kind of the file at `path`; false with `error` when it cannot be read.
bool DetectInputKind(const std::string& path, InputKind& kind, std::string& error);

const char* InputKindName(InputKind kind);

}  // namespace inkband::printpath
