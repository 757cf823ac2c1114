#include "kit/plane_inks.h"

namespace inkband::kit {

namespace {

constexpr PlaneInk kCyan{0, 160, 227, 1.0};
constexpr PlaneInk kMagenta{227, 0, 122, 1.0};
constexpr PlaneInk kYellow{255, 230, 0, 1.0};
constexpr PlaneInk kBlack{0, 0, 0, 1.0};
constexpr PlaneInk kLightBlack{0, 0, 0, 0.4};
constexpr PlaneInk kExtra{220, 30, 40, 1.0};

bool HasPlane(const CatalogEntry& entry, char letter) {
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        if (entry.inputs[i].letter == letter) return true;
    }
    return false;
}

}  // namespace

PlaneInk InkOf(const CatalogEntry& entry, int plane) {
    switch (entry.inputs[plane].letter) {
        case 'C': return kCyan;
        case 'M': return kMagenta;
        case 'Y': return kYellow;
        case 'K': return kBlack;
        case 'k': return HasPlane(entry, 'K') ? kLightBlack : kBlack;
        default: return kExtra;
    }
}

}  // namespace inkband::kit
