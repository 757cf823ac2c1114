// The output context and the records it is made of. Everything a job uses
// belongs to its OutputContext; the caller sees only a pointer to it.
#pragma once

#include <cstdint>

#include "core/plane_layout.h"
#include "inkband/output.h"

namespace inkband {

// Fixed limits of a context.
inline constexpr int kMaxPlanes = 10;          // output planes
inline constexpr int kMaxInputPlanes = 5;      // plane lines in a RasterLine
inline constexpr int kChunkSlots = 108;        // chunk slots at OutputOpen
inline constexpr int32_t kCommandBlockBytes = 80;
inline constexpr int32_t kBandBlockBytes = 62464;  // band and staging blocks
// Plane lines shorter than this are left to the processor's own
// prefetching, which keeps up with them: prefetching them costs more time
// than it saves.
inline constexpr int32_t kPrefetchMinBytes = 1024;

// A fixed-capacity byte buffer with a write cursor, chained through `next`.
// The filled part is [base, cursor).
struct OutputBlock {
    unsigned char* base;
    OutputBlock* next;
    unsigned char* cursor;
    int32_t capacity;
    int32_t used;  // fill length kept between calls by the staging blocks
};

// Command blocks kept for reuse after completion trimmed them off the
// command chain: a stack chained through `next`, at most kSpareCommandBlocks
// deep, so that a context's memory stays bounded.
struct SpareBlocks {
    OutputBlock* top;
    int32_t count;
};

inline constexpr int32_t kSpareCommandBlocks = 16;

// The context's one ChunkList and its slot array.
struct ChunkPool {
    ChunkList* list;
    Chunk* chunks;
    int32_t slotCount;  // slots in `chunks`: 108, more once a call needed more
};

// Call-order state, read and written by the call-order check only.
struct SequenceState {
    int16_t state;
    int16_t tableSelect;  // 0 standard table, otherwise form-feed table
};

// Where a plane's line stands: its non-zero byte span and its band.
struct LinePosition {
    uint32_t firstByte;   // first non-zero byte (0 for a blank line)
    uint32_t lastByte;    // last non-zero byte (0 for a blank line)
    int16_t lineInBand;   // lineNumber % linesPerBand; -1 before any line
    int32_t lineNumber;
    int32_t bandIndex;    // lineNumber / linesPerBand
    int16_t blankState;   // kLineBlank or kLineHasData
};

inline constexpr int16_t kLineBlank = 1;
inline constexpr int16_t kLineHasData = -2;

inline constexpr LinePosition kInitialLinePosition{0, 0, -1, 0, 0, kLineBlank};

// One output plane.
struct PlaneState {
    OutputBlock bandBlock;   // head of the plane's band chain
    LinePosition committed;  // last line that completion accepted
    LinePosition current;    // line being produced
    int16_t shift;           // log2(pixels per byte) of the input data
    int16_t outShift;        // the same for the ten-plane layout's output
    int16_t ternaryPacked;   // 1: 3-level data packed five pixels to a byte
};

// The kernels a context runs: a row of the kernel table
// (encode/kernel_table.h). OutputOpen picks the fastest the processor has;
// every row gives the same bytes, and the tests compare them.
struct KernelSet;

// What the last producing call did, read by OutputCompleteThree.
enum ProduceKind : int16_t {
    kProduceSetUp = 0,
    kProduceSameBand = 1,
    kProduceFirstLine = 2,
    kProduceNewBand = 3,
    kProduceFlush = 4,
    kProduceFormFeed = 5,
};

inline constexpr int16_t kHeaderSent = 2;

// Which bytes of an output plane's line buffer may be non-zero: when
// `known`, every byte outside [low, end) is 0. Page setup gives each plane a
// zero-filled buffer (known, empty); the ten-plane split then clears only
// bytes that an earlier line wrote.
struct BufferExtent {
    int32_t low;
    int32_t end;
    bool known;
};

// What makes a job fast, and nothing else: none of it changes an output
// byte, a status or a refusal. Any row of the kernel table gives the plain
// row's bytes, and each other field has a value that is always right (0, or
// an extent not known) and others that only spare work: the fit check of a
// line that must fit, a prefetch, which is a hint, or clearing bytes that are
// 0 already.
struct SpeedState {
    // The kernels the context runs, a row of the kernel table that OutputOpen
    // picked for the processor.
    const KernelSet* kernels;
    // 1 when no line the caller can send can overflow a band or staging
    // block of the page (EveryLineFits), so that lines skip the fit check.
    int16_t everyLineFits;
    // 1 when a plane line of the page's width is long enough to be worth
    // prefetching (kPrefetchMinBytes or more).
    int16_t prefetchLines;
    // What each output plane's line buffer may hold, so that the ten-plane
    // split clears only bytes that an earlier line wrote.
    BufferExtent lineBufferExtent[kMaxPlanes];
    // The address of each input plane's last line, from which the next
    // line's is guessed for prefetching (0: none yet). A hint only: a stale
    // value costs a wasted prefetch, nothing more.
    std::uintptr_t lastLineAddress[kMaxInputPlanes];
};

// The context's working descriptor of a plane line: the caller's PlaneLine
// with its counts widened, so that a count derived from a 32,767-pixel line
// (a ten-plane output line holds up to 32,768 pixels) never wraps.
struct WorkingLine {
    unsigned char* data;
    int32_t pixelCount;
    int32_t leadingBlank;
    int32_t trailingBlank;
};

}  // namespace inkband

// The per-job record. Declared in the global namespace, where the public
// header names it. The test snapshot of what a refused call must leave as
// it was (tests/support/context_snapshot.cpp) names every field of it and of
// its records, and stops compiling when one is added without a decision
// there.
struct OutputContext {
    inkband::ChunkPool* chunkPool;
    int16_t planeBlockCount;  // band blocks per plane: 0 before any page, then 1
    inkband::PlaneState planes[inkband::kMaxPlanes];
    inkband::OutputBlock staging[inkband::kMaxPlanes];
    inkband::OutputBlock commandBlock;  // head of the command chain
    inkband::WorkingLine lines[inkband::kMaxPlanes];  // working line descriptors
    int16_t linesPerBand;
    int16_t produceKind;
    int16_t headerState;
    int16_t lastPlaneSet;
    int16_t formFeedMode;
    int32_t formFeedLines;
    int32_t pendingSkip;  // blank bands not yet sent as raster skips
    int16_t planeLayout;
    int16_t planeCount;
    int16_t inputPlaneCount;
    int16_t splitVariant;
    inkband::SequenceState* sequence;
    unsigned char* lineBuffers[inkband::kMaxPlanes];
    // What the page buffers were made for: later pages of a form-feed job
    // reuse them only for the same mode and a line no wider.
    int16_t pageModeIndex;
    int16_t bufferLineWidth;
    int16_t pageLineWidth;  // lineWidth of the page that is set up
    // Command blocks trimmed off the chain, kept for the next calls.
    inkband::SpareBlocks spareCommandBlocks;
    // Where the writers of a call look for their next reserved command
    // block: every block before it has been written.
    inkband::OutputBlock* commandTake;
    // Speed only: no output byte depends on it.
    inkband::SpeedState speed;
};

namespace inkband {

// Every plane moves through the page's lines and bands in lockstep with the
// others, so plane 0's positions speak for the whole job.
inline const LinePosition& CommittedLine(const OutputContext& context) noexcept { return context.planes[0].committed; }
inline const LinePosition& CurrentLine(const OutputContext& context) noexcept { return context.planes[0].current; }

// The input plane lines a raster line of the page holds, at most the
// record's kMaxInputPlanes.
inline int InputPlaneCount(const OutputContext& context) noexcept {
    return context.inputPlaneCount < kMaxInputPlanes ? context.inputPlaneCount : kMaxInputPlanes;
}

// The plane layout of the page that is set up.
inline const PlaneLayout& LayoutOf(const OutputContext& context) noexcept { return LayoutOf(context.planeLayout); }

}  // namespace inkband
