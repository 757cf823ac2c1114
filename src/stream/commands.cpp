#include "stream/commands.h"

#include <cstring>

#include "interface/byte_order.h"
#include "stream/chunk_list.h"
#include "stream/output_block.h"

namespace inkband {

namespace {

constexpr unsigned char kJobHeader[kJobHeaderBytes] = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01,
                                                        0x1B, 0x28, 0x4A, 0x01, 0x00, 0x00};
constexpr unsigned char kRasterSkipPrefix[5] = {0x1B, 0x28, 0x65, 0x02, 0x00};
constexpr unsigned char kBandHeader[kBandHeaderBytes] = {0x1B, 0x28, 0x46, 0x00, 0x00};

constexpr unsigned char kSetK[] = {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'};
constexpr unsigned char kSetSmallK[] = {0x1B, 0x28, 0x4C, 0x01, 0x00, 'k'};
constexpr unsigned char kSetBothK[] = {0x1B, 0x28, 0x4C, 0x02, 0x00, 'K', 'k'};
constexpr unsigned char kSetCmyk[] = {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'};
constexpr unsigned char kSetCmySmallK[] = {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'k'};
constexpr unsigned char kSetCmyKk[] = {0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'K', 'k'};
constexpr unsigned char kSetCmykH[] = {0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'k', 'H'};
// Ten planes: C M Y k H, then the same letters with bit 7 set.
constexpr unsigned char kSetTen[] = {0x1B, 0x28, 0x4C, 0x0A, 0x00, 'C',  'M',  'Y',
                                     'k',  'H',  0xC3, 0xCD, 0xD9, 0xEB, 0xC8};

struct PlaneSetCommand {
    const unsigned char* bytes;
    int length;
};

template <std::size_t N>
constexpr PlaneSetCommand Command(const unsigned char (&bytes)[N]) {
    return {bytes, static_cast<int>(N)};
}

// Full set (code 4) by planeLayout 0..6.
constexpr PlaneSetCommand kFullSets[7] = {
    {nullptr, 0},        Command(kSetCmyk),   Command(kSetK),     Command(kSetCmySmallK),
    Command(kSetCmyKk),  Command(kSetCmykH),  Command(kSetTen),
};

}  // namespace

void WriteJobHeader(const OutputContext& context, OutputBlock& block) noexcept {
    std::memcpy(block.cursor, kJobHeader, kJobHeaderBytes);
    block.cursor[kJobHeaderBytes - 1] = static_cast<unsigned char>(context.linesPerBand & 0xFF);
    block.cursor += kJobHeaderBytes;
}

int WriteRasterSkip(int16_t count, unsigned char* destination) noexcept {
    if (count <= 0) return 0;
    std::memcpy(destination, kRasterSkipPrefix, sizeof kRasterSkipPrefix);
    StoreBe16(destination + 5, static_cast<uint16_t>(count));
    return kRasterSkipBytes;
}

int32_t RasterSkipCommands(int32_t bands) noexcept {
    if (bands <= 0) return 0;
    return (bands - 1) / kMaxSkipPerCommand + 1;
}

void EmitRasterSkip(OutputContext& context, int32_t bands) noexcept {
    while (bands > 0) {
        const int32_t count = bands > kMaxSkipPerCommand ? kMaxSkipPerCommand : bands;
        OutputBlock* block = FindEmptyBlock(context.commandBlock);
        if (block == nullptr) return;  // not reached: the caller reserved the blocks
        block->cursor += WriteRasterSkip(static_cast<int16_t>(count), block->cursor);
        AppendChunk(*context.chunkPool, *block);
        bands -= count;
    }
}

int PlaneSetBytes(int16_t code, int16_t planeLayout, const unsigned char** bytes) noexcept {
    PlaneSetCommand command{nullptr, 0};
    switch (code) {
        case kPlaneSetK: command = Command(kSetK); break;
        case kPlaneSetSmallK: command = Command(kSetSmallK); break;
        case kPlaneSetBothK: command = Command(kSetBothK); break;
        case kPlaneSetFull:
            if (planeLayout >= 1 && planeLayout <= 6) command = kFullSets[planeLayout];
            break;
        default: break;
    }
    *bytes = command.bytes;
    return command.length;
}

void WritePlaneSet(int16_t code, int16_t planeLayout, OutputBlock& block) noexcept {
    const unsigned char* bytes = nullptr;
    const int length = PlaneSetBytes(code, planeLayout, &bytes);
    if (length == 0) return;
    std::memcpy(block.cursor, bytes, static_cast<std::size_t>(length));
    block.cursor += length;
}

void StartBandBlock(OutputBlock& block) noexcept {
    std::memcpy(block.base, kBandHeader, kBandHeaderBytes);
    block.cursor = block.base + kBandHeaderBytes;
}

void EmptyBandBlock(OutputBlock& block) noexcept {
    block.base[3] = 0;
    block.base[4] = 0;
    block.cursor = block.base + kBandHeaderBytes;
}

uint16_t BandBodyLength(const OutputBlock& block) noexcept { return LoadLe16(block.base + 3); }

void AddBandBodyLength(OutputBlock& block, int32_t bytes) noexcept {
    StoreLe16(block.base + 3, static_cast<uint16_t>(BandBodyLength(block) + bytes));
}

}  // namespace inkband
