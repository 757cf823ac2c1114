#include "support/context_snapshot.h"

#include <initializer_list>

namespace inkband::test {

namespace {

void Add(std::vector<int64_t>& fields, std::initializer_list<int64_t> values) {
    for (int64_t value : values) fields.push_back(value);
}

void AddPosition(std::vector<int64_t>& fields, const LinePosition& p) {
    Add(fields, {p.firstByte, p.lastByte, p.lineInBand, p.lineNumber, p.bandIndex, p.blankState});
}

bool SpareRoom(const OutputBlock& block, const OutputBlock& head) {
    return &block != &head && (block.base == nullptr || block.cursor == block.base);
}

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
        if (block->base == nullptr) {
            snapshot.blockSizes.push_back(0);
            continue;
        }
        snapshot.blockSizes.push_back(block->cursor - block->base);
        snapshot.blockBytes.insert(snapshot.blockBytes.end(), block->base, block->cursor);
        snapshot.fields.push_back(block->used);
    }
}

}  // namespace

ContextSnapshot Snapshot(const OutputContext& context) {
    ContextSnapshot snapshot;
    auto& f = snapshot.fields;
    Add(f, {context.sequence->state, context.sequence->tableSelect, context.planeBlockCount,
                       context.linesPerBand, context.produceKind, context.headerState, context.lastPlaneSet,
                       context.formFeedMode, context.formFeedLines, context.pendingSkip, context.planeLayout,
                       context.planeCount, context.inputPlaneCount, context.splitVariant,
                       context.speed.everyLineFits, context.speed.prefetchLines, context.chunkPool->list->count});
    for (std::uintptr_t address : context.speed.lastLineAddress) f.push_back(static_cast<int64_t>(address));
    for (int i = 0; i < context.planeCount; ++i) {
        AddPosition(f, context.planes[i].committed);
        AddPosition(f, context.planes[i].current);
        AddChain(snapshot, context.planes[i].bandBlock);
        AddChain(snapshot, context.staging[i]);
    }
    AddChain(snapshot, context.commandBlock);
    return snapshot;
}

}  // namespace inkband::test
