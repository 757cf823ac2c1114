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
    block.base = capacity > 0 ? static_cast<unsigned char*>(AllocateZeroed(static_cast<std::size_t>(capacity)))
                              : nullptr;
    block.next = nullptr;
    block.cursor = block.base;
    block.capacity = block.base != nullptr ? capacity : 0;
    block.used = 0;
    return block.base != nullptr;
}

OutputBlock* AppendBlock(OutputBlock& last, int32_t capacity) noexcept {
    OutputBlock* record = AllocateRecords<OutputBlock>(1);
    last.next = record;
    if (record == nullptr) return nullptr;
    if (!GiveBuffer(*record, capacity)) return nullptr;
    return record;
}

bool ReserveEmptyBlocks(OutputBlock& head, int32_t count) noexcept {
    int32_t empty = 0;
    OutputBlock* block = &head;
    while (true) {
        if (IsWritable(*block)) ++empty;
        if (block->next == nullptr) break;
        block = block->next;
    }
    for (; empty < count; ++empty) {
        block = AppendBlock(*block, kCommandBlockBytes);
        if (block == nullptr) return false;
    }
    return true;
}

OutputBlock& TakeReservedBlock(OutputBlock& head) noexcept {
    OutputBlock* block = &head;
    while (!IsWritable(*block) && block->next != nullptr) block = block->next;
    // Every caller reserved its blocks first, so one is found.
    INKBAND_DEBUG_CHECK(IsWritable(*block));
    return *block;
}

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

void TrimBlockChain(OutputBlock& head) noexcept {
    unsigned char* keep = head.base;
    head.base = nullptr;
    FreeBlockChain(head);
    head.base = keep;
    head.cursor = keep;
    head.used = 0;
}

OutputBlock& ChainBlock(OutputBlock& head, int32_t index) noexcept {
    OutputBlock* block = &head;
    for (int32_t i = 0; i < index && block->next != nullptr; ++i) block = block->next;
    return *block;
}

}  // namespace inkband
