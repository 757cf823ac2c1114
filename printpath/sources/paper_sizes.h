// Paper sizes by name (A4, Letter, 4x6 and the like) and as written sizes
// (8.5x11, 8.5x11in, 210x297mm), for the tools and the print queue's PPD.
#pragma once

#include <span>
#include <string>

namespace inkband::printpath {

struct PaperSize {
    const char* name;       // the PPD's and the command line's name
    const char* text;       // for people: "A4 (210 x 297 mm)"
    double widthPoints;     // 1/72 inch
    double heightPoints;
};

// The named sizes, in the order the PPD offers them.
std::span<const PaperSize> PaperSizes();

// The named size `name` (case does not matter), or null.
const PaperSize* FindPaperSize(const std::string& name);

// Reads a paper size: a name, or WIDTHxHEIGHT in inches (optionally
// followed by "in") or in millimetres (followed by "mm"). False with
// `error` naming the dimension that is wrong.
bool ParsePaperSize(const std::string& text, double& widthPoints, double& heightPoints, std::string& error);

}  // namespace inkband::printpath
