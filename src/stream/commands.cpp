/*
 * Writes the control commands of the stream at a block's cursor and moves the cursor past them.
 * EmitRasterSkip also takes its command blocks and appends their chunks itself; the other writers
 * leave that to their caller. None checks the space left, so the block must have room for the
 * whole command.
 */
#include "stream/commands.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/output_block.h"
#include "core/plane_layout.h"
#include "stream/chunk_list.h"
#include "stream/output_need.h"

namespace inkband {

namespace {

constexpr unsigned char kJobHeader[kJobHeaderBytes] = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01,
                                                        0x1B, 0x28, 0x4A, 0x01, 0x00, 0x00};
constexpr unsigned char kRasterSkipPrefix[5] = {0x1B, 0x28, 0x65, 0x02, 0x00};
constexpr unsigned char kPlaneSetPrefix[3] = {0x1B, 0x28, 0x4C};

constexpr unsigned char kLettersK[] = {'K'};
constexpr unsigned char kLettersSmallK[] = {'k'};
constexpr unsigned char kLettersBothK[] = {'K', 'k'};

struct Letters {
    const unsigned char* letters;
    int count;
};

// The letters a plane-set code selects; none for an unknown code or layout.
Letters LettersOf(int16_t code, int16_t planeLayout) noexcept {
    switch (code) {
        case kPlaneSetK: return {kLettersK, 1};
        case kPlaneSetSmallK: return {kLettersSmallK, 1};
        case kPlaneSetBothK: return {kLettersBothK, 2};
        case kPlaneSetFull: {
            const PlaneLayout& layout = LayoutOf(planeLayout);
            return {layout.letters, layout.planeCount};
        }
        default: return {nullptr, 0};
    }
}

}  // namespace

void WriteJobHeader(const OutputContext& context, OutputBlock& block) noexcept {
    std::memcpy(block.cursor, kJobHeader, kJobHeaderBytes);
    // The template's last byte is replaced by the band height, so linesPerBand must be set before
    // the header is written.
    block.cursor[kJobHeaderBytes - 1] = static_cast<unsigned char>(context.linesPerBand & 0xFF);
    block.cursor += kJobHeaderBytes;
}

// Returns the bytes written and leaves advancing to the caller; a count of 0 or less writes
// nothing and returns 0.
int WriteRasterSkip(int16_t count, unsigned char* destination) noexcept {
    if (count <= 0) return 0;
    std::memcpy(destination, kRasterSkipPrefix, sizeof kRasterSkipPrefix);
    // The skip count is stored high byte first, unlike the letter count of a plane set, which is
    // stored low byte first.
    StoreBe16(destination + 5, static_cast<uint16_t>(count));
    return kRasterSkipBytes;
}

int32_t RasterSkipCommands(int32_t bands) noexcept {
    if (bands <= 0) return 0;
    // Division rounded up: exactly kMaxSkipPerCommand bands take one command, one band more takes
    // two. It must agree with the loop in EmitRasterSkip, since EmitNeed reserves by it.
    return (bands - 1) / kMaxSkipPerCommand + 1;
}

void EmitRasterSkip(OutputContext& context, int32_t bands) noexcept {
    while (bands > 0) {
        const int32_t count = bands > kMaxSkipPerCommand ? kMaxSkipPerCommand : bands;
        OutputBlock& block = TakeCommandBlock(context);
        block.cursor += WriteRasterSkip(static_cast<int16_t>(count), block.cursor);
        AppendChunk(*context.chunkPool, block);
        bands -= count;
    }
}

void WritePlaneSet(int16_t code, int16_t planeLayout, OutputBlock& block) noexcept {
    const Letters letters = LettersOf(code, planeLayout);
    // An unknown code leaves the block untouched.
    if (letters.count == 0) return;
    std::memcpy(block.cursor, kPlaneSetPrefix, sizeof kPlaneSetPrefix);
    // For both K planes the count bytes are 02 00, the letters K and k follow, and the cursor
    // moves on by 5 + 2 = 7.
    StoreLe16(block.cursor + 3, static_cast<uint16_t>(letters.count));
    std::memcpy(block.cursor + 5, letters.letters, static_cast<std::size_t>(letters.count));
    block.cursor += 5 + letters.count;
}

void WriteFormFeed(OutputBlock& block) noexcept { *block.cursor++ = kFormFeed; }

}  // namespace inkband
