/*
 * Maps a catalog entry's plane letter to an ink, and an ink to the colour and strength that a
 * picture shows.
 */
#include "kit/plane_inks.h"

namespace inkband::kit {

// `plane` is not checked and must be a valid index into the entry's inputs. Letters without a case
// of their own give `kExtra`.
Ink InkOf(const CatalogEntry& entry, int plane) {
    switch (entry.inputs[plane].letter) {
        case 'C': return Ink::kCyan;
        case 'M': return Ink::kMagenta;
        case 'Y': return Ink::kYellow;
        case 'K': return HasPlane(entry, 'k') ? Ink::kDarkBlack : Ink::kBlack;
        case 'k': return HasPlane(entry, 'K') ? Ink::kLightBlack : Ink::kBlack;
        default: return Ink::kExtra;
    }
}

InkColour ColourOf(Ink ink) {
    switch (ink) {
        case Ink::kCyan: return {0, 160, 227, 1.0};
        case Ink::kMagenta: return {227, 0, 122, 1.0};
        case Ink::kYellow: return {255, 230, 0, 1.0};
        case Ink::kBlack:
        case Ink::kDarkBlack: return {0, 0, 0, 1.0};
        case Ink::kLightBlack: return {0, 0, 0, kLightBlackDensity};
        case Ink::kExtra: break;
    }
    return {220, 30, 40, 1.0};
}

}  // namespace inkband::kit
