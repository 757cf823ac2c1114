#include "support/context_snapshot.h"

#include <cstdint>
#include <initializer_list>


namespace inkband::test {

namespace {

// Every record of the context is taken apart below by a structured binding
// that names all its fields in declaration order, so that a field added to
// OutputContext or to one of its records fails to compile here until it is
// either put into the snapshot or passed to LeftOut with the reason why a
// refused call may leave it changed or why it does not matter.
template <typename... Fields>
void LeftOut(const Fields&...) {}

void Add(std::vector<int64_t>& fields, std::initializer_list<int64_t> values) {
    for (int64_t value : values) fields.push_back(value);
}

int64_t Address(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<std::uintptr_t>(pointer)); }

void AddPosition(std::vector<int64_t>& fields, const LinePosition& position) {
    const auto& [firstByte, lastByte, lineInBand, lineNumber, bandIndex, blankState] = position;
    Add(fields, {firstByte, lastByte, lineInBand, lineNumber, bandIndex, blankState});
}

// The head never counts as spare, even when empty, so each chain leaves at least one size in the
// snapshot.
bool SpareRoom(const OutputBlock& block, const OutputBlock& head) {
    return &block != &head && (block.base == nullptr || block.cursor == block.base);
}

// A chain of blocks: each block's bytes up to its cursor and its `used`.
void AddChain(ContextSnapshot& snapshot, const OutputBlock& head) {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    for (const OutputBlock* block = &head; block != nullptr; block = block->next) {
        if (SpareRoom(*block, head)) continue;
        ++blocks;
        if (block->base != nullptr) bytes += static_cast<std::size_t>(block->cursor - block->base);
    }
    snapshot.blockSizes.reserve(snapshot.blockSizes.size() + blocks);
    snapshot.blockBytes.reserve(snapshot.blockBytes.size() + bytes);
    snapshot.fields.reserve(snapshot.fields.size() + blocks);
    for (const OutputBlock* block = &head; block != nullptr; block = block->next) {
        // Blocks after the head that hold nothing are spare room, not output:
        // empty blocks appended to the command chain by a call that then
        // failed, and records that a failed append left without a buffer.
        if (SpareRoom(*block, head)) continue;
        const auto& [base, next, cursor, capacity, used] = *block;
        // The chain is walked through `next`; a buffer's place and size are
        // memory, not output.
        LeftOut(next, capacity);
        if (base == nullptr) {
            snapshot.blockSizes.push_back(0);
            continue;
        }
        snapshot.blockSizes.push_back(cursor - base);
        snapshot.blockBytes.insert(snapshot.blockBytes.end(), base, cursor);
        snapshot.fields.push_back(used);
    }
}

void AddPlane(ContextSnapshot& snapshot, const PlaneState& plane) {
    const auto& [bandBlock, committed, current, shift, outShift, ternaryPacked] = plane;
    AddPosition(snapshot.fields, committed);
    AddPosition(snapshot.fields, current);
    Add(snapshot.fields, {shift, outShift, ternaryPacked});
    AddChain(snapshot, bandBlock);
}

void AddSpeed(std::vector<int64_t>& fields, const SpeedState& speed) {
    const auto& [kernels, everyLineFits, prefetchLines, lineBufferExtent, lastLineAddress] = speed;
    Add(fields, {Address(kernels), everyLineFits, prefetchLines});
    for (const BufferExtent& extent : lineBufferExtent) {
        const auto& [low, end, known] = extent;
        Add(fields, {low, end, known ? 1 : 0});
    }
    for (std::uintptr_t address : lastLineAddress) fields.push_back(static_cast<int64_t>(address));
}

}  // namespace

ContextSnapshot Snapshot(const OutputContext& context) {
    ContextSnapshot snapshot;
    auto& f = snapshot.fields;
    const auto& [chunkPool, planeBlockCount, planes, staging, commandBlock, lines, linesPerBand, produceKind,
                 headerState, lastPlaneSet, formFeedMode, formFeedLines, pendingSkip, planeLayout, planeCount,
                 inputPlaneCount, splitVariant, sequence, lineBuffers, pageModeIndex, bufferLineWidth, pageLineWidth,
                 spareCommandBlocks, commandTake, speed] = context;

    const auto& [state, tableSelect] = *sequence;
    const auto& [list, chunks, slotCount] = *chunkPool;
    // The chunk slots are room: a call refused for memory may have added
    // some (its reservation), and they hold no chunk until a call succeeds.
    LeftOut(chunks, slotCount);
    Add(f, {state, tableSelect, planeBlockCount, linesPerBand, produceKind, headerState, lastPlaneSet, formFeedMode,
            formFeedLines, pendingSkip, planeLayout, planeCount, inputPlaneCount, splitVariant, list->count,
            pageModeIndex, bufferLineWidth, pageLineWidth});
    for (unsigned char* buffer : lineBuffers) f.push_back(Address(buffer));
    AddSpeed(f, speed);

    // The working descriptors are filled by every producing call before it
    // reads them; nothing reads them from one call to the next.
    for (const WorkingLine& line : lines) {
        const auto& [data, pixelCount, leadingBlank, trailingBlank] = line;
        LeftOut(data, pixelCount, leadingBlank, trailingBlank);
    }
    // Memory only: command blocks kept for reuse, which a call refused for
    // memory may have moved onto the command chain as spare room.
    const auto& [top, count] = spareCommandBlocks;
    LeftOut(top, count);
    // The writers' cursor in the command chain within one call: a producing
    // call resets it before anything is written, one that is then refused
    // for memory included.
    LeftOut(commandTake);

    // The planes of the page; the others hold nothing of it.
    for (int i = 0; i < planeCount; ++i) {
        AddPlane(snapshot, planes[i]);
        AddChain(snapshot, staging[i]);
    }
    AddChain(snapshot, commandBlock);
    return snapshot;
}

}  // namespace inkband::test
