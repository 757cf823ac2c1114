// Band arithmetic, written once for the encoding and the stream layers: the
// band and the line in the band of a line number, the lines a band still
// owes, and the ring of band blocks that holds the committed bands.
#pragma once

#include <bit>
#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Where a line lies: its number, its band and its line in the band; worked
// out once per line and given to every plane.
struct LinePlace {
    int32_t lineNumber;
    int32_t bandIndex;
    int16_t lineInBand;
};

// The place of line `lineNumber` in bands of `linesPerBand` lines (taken as
// 1 when not positive): bandIndex = lineNumber / linesPerBand and lineInBand
// = lineNumber % linesPerBand, rounded toward zero as C++ divides.
inline LinePlace PlaceOf(int32_t lineNumber, int16_t linesPerBand) noexcept {
    const int32_t perBand = linesPerBand > 0 ? linesPerBand : 1;
    // Bands of 8 or 16 lines, the only heights there are: a shift and a
    // mask instead of a division.
    if (lineNumber >= 0 && (perBand & (perBand - 1)) == 0) {
        const int shift = std::countr_zero(static_cast<uint32_t>(perBand));
        return {lineNumber, lineNumber >> shift, static_cast<int16_t>(lineNumber & (perBand - 1))};
    }
    return {lineNumber, lineNumber / perBand, static_cast<int16_t>(lineNumber % perBand)};
}

// The band that holds line `lineNumber`.
inline int32_t BandOfLine(int32_t lineNumber, int16_t linesPerBand) noexcept {
    return PlaceOf(lineNumber, linesPerBand).bandIndex;
}

// Sets lineInBand, lineNumber and bandIndex of `position`.
inline void PlaceLine(LinePosition& position, const LinePlace& place) noexcept {
    position.lineNumber = place.lineNumber;
    position.bandIndex = place.bandIndex;
    position.lineInBand = place.lineInBand;
}

// The lines of a band between its line `before` (-1: none yet) and its line
// `lineInBand`, each owed a blank record when `lineInBand` is recorded.
inline int32_t LinesBetween(int32_t before, int32_t lineInBand) noexcept { return lineInBand - 1 - before; }

// The last line of a band of `linesPerBand` lines.
inline int16_t LastLineInBand(int16_t linesPerBand) noexcept { return static_cast<int16_t>(linesPerBand - 1); }

// The lines of a band of `linesPerBand` lines after its line `lineInBand`:
// the blank records that complete the band.
inline int32_t LinesAfter(int16_t linesPerBand, int32_t lineInBand) noexcept {
    return LastLineInBand(linesPerBand) - lineInBand;
}

// The band ring: each plane's chain holds planeBlockCount band blocks, the
// committed band's and those of the bands after it. The first band beyond
// the ring.
inline int32_t BandRingEnd(const OutputContext& context) noexcept {
    return CommittedLine(context).bandIndex + context.planeBlockCount;
}

// The limit up to which committed bands go out (or are emptied) when a line
// of band `band` arrives: the bands of the ring from the committed band on,
// but none at or beyond `band`.
inline int32_t CommittedBandLimit(const OutputContext& context, int32_t band) noexcept {
    const int32_t ringEnd = BandRingEnd(context);
    return ringEnd < band ? ringEnd : band;
}

}  // namespace inkband
