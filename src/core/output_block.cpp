/*
 * Manages singly linked chains of output buffers whose head record belongs to the caller and whose
 * later records are allocated here. Callers first reserve enough empty blocks, the step that can
 * fail, and then take them one by one without a failure path. Trimming cuts a chain back to its
 * head and parks buffers on a spare list, which later reservations use up before they allocate.
 */
#include "core/output_block.h"

#include "core/debug_check.h"
#include "platform/memory.h"

namespace inkband {

namespace {

// A block that may be written: it has a buffer and nothing in it. A record
// left without a buffer by a failed append never counts.
bool IsWritable(const OutputBlock& block) noexcept { return block.base != nullptr && IsEmpty(block); }

}  // namespace

bool GiveBuffer(OutputBlock& block, int32_t capacity) noexcept {
    // Not zero-filled: a block's bytes are written before anything reads
    // them, and only the written part [base, cursor) is ever handed out.
    block.base = capacity > 0 ? static_cast<unsigned char*>(AllocateBytes(static_cast<std::size_t>(capacity)))
                              : nullptr;
    // The links and counts are set even when the allocation failed, so the record can still be
    // walked and released with its chain.
    block.next = nullptr;
    block.cursor = block.base;
    block.capacity = block.base != nullptr ? capacity : 0;
    block.used = 0;
    return block.base != nullptr;
}

OutputBlock* AppendBlock(OutputBlock& last, int32_t capacity) noexcept {
    OutputBlock* record = AllocateRecords<OutputBlock>(1);
    // This overwrites the link, so `last` must be the chain's tail. A record whose buffer then
    // fails stays linked with a null base until the chain is freed or trimmed.
    last.next = record;
    if (record == nullptr) return nullptr;
    if (!GiveBuffer(*record, capacity)) return nullptr;
    return record;
}

// Counts the empty blocks anywhere in the chain and adds only the shortfall at the tail: with 2
// empty and a count of 3, one is added. After a failure the blocks already added stay linked, so a
// retry counts them.
bool ReserveEmptyBlocks(OutputBlock& head, int32_t count, SpareBlocks* spares) noexcept {
    int32_t empty = 0;
    OutputBlock* block = &head;
    while (true) {
        if (IsWritable(*block)) ++empty;
        if (block->next == nullptr) break;
        block = block->next;
    }
    for (; empty < count; ++empty) {
        if (spares != nullptr && spares->top != nullptr) {
            OutputBlock* spare = spares->top;
            spares->top = spare->next;
            --spares->count;
            spare->next = nullptr;
            block->next = spare;
            block = spare;
            continue;
        }
        block = AppendBlock(*block, kCommandBlockBytes);
        if (block == nullptr) return false;
    }
    return true;
}

OutputBlock& TakeReservedBlockFrom(OutputBlock*& from) noexcept {
    OutputBlock* block = from;
    while (!IsWritable(*block) && block->next != nullptr) block = block->next;
    // Every caller reserved its blocks first, so one is found.
    INKBAND_DEBUG_CHECK(IsWritable(*block));
    // Later searches resume here instead of at the head. The same block is found again until it
    // stops being empty.
    from = block;
    return *block;
}

OutputBlock& TakeReservedBlock(OutputBlock& head) noexcept {
    OutputBlock* from = &head;
    return TakeReservedBlockFrom(from);
}

// The head loses its buffer but not its record, which is not released here.
void FreeBlockChain(OutputBlock& head) noexcept {
    ReleaseAndClear(head.base);
    OutputBlock* block = head.next;
    while (block != nullptr) {
        ReleaseAndClear(block->base);
        OutputBlock* next = block->next;
        Release(block);
        block = next;
    }
    head.next = nullptr;
}

void TrimBlockChain(OutputBlock& head, SpareBlocks* spares) noexcept {
    OutputBlock* block = head.next;
    head.next = nullptr;
    head.cursor = head.base;
    head.used = 0;
    while (block != nullptr) {
        OutputBlock* next = block->next;
        // A record without a buffer is never parked, since a reservation counts each spare as a
        // writable block.
        if (spares != nullptr && spares->count < kSpareCommandBlocks && block->base != nullptr) {
            block->cursor = block->base;
            block->used = 0;
            block->next = spares->top;
            spares->top = block;
            ++spares->count;
        } else {
            ReleaseAndClear(block->base);
            Release(block);
        }
        block = next;
    }
}

void FreeSpareBlocks(SpareBlocks& spares) noexcept {
    while (spares.top != nullptr) {
        OutputBlock* next = spares.top->next;
        ReleaseAndClear(spares.top->base);
        Release(spares.top);
        spares.top = next;
    }
    spares.count = 0;
}

// An index past the end gives the chain's last block.
OutputBlock& ChainBlock(OutputBlock& head, int32_t index) noexcept {
    OutputBlock* block = &head;
    for (int32_t i = 0; i < index && block->next != nullptr; ++i) block = block->next;
    return *block;
}

}  // namespace inkband
