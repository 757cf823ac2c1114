// Output blocks and block chains. A chain is a head block held by value in
// the context, followed by separately allocated blocks reached through `next`.
//
// Commands are written by reserve-then-write: before a call writes anything
// it reserves every empty command block it can need (ReserveEmptyBlocks,
// which may allocate and may fail); its writers then take those blocks with
// TakeReservedBlock, which never allocates and cannot fail.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

inline int32_t FillLength(const OutputBlock& block) noexcept {
    return static_cast<int32_t>(block.cursor - block.base);
}

inline bool IsEmpty(const OutputBlock& block) noexcept { return block.cursor == block.base; }

// Gives `block` a new buffer of `capacity` bytes, not zero-filled, and resets it
// (cursor at the start, no next block, used 0). False, with `base` null,
// when memory runs out.
bool GiveBuffer(OutputBlock& block, int32_t capacity) noexcept;

// Appends a new block of `capacity` bytes after `last`, which must end its
// chain. Null when the record or its buffer cannot be had; a record without
// a buffer stays linked and is released with the chain.
OutputBlock* AppendBlock(OutputBlock& last, int32_t capacity) noexcept;

// Makes sure the chain holds at least `count` empty blocks with a buffer,
// appending blocks from `spares` (when given) and then new 80-byte command
// blocks as needed. False when memory runs out; blocks appended so far stay
// (empty) in the chain.
bool ReserveEmptyBlocks(OutputBlock& head, int32_t count, SpareBlocks* spares = nullptr) noexcept;

// The first empty block of the chain that has a buffer, reserved earlier by
// ReserveEmptyBlocks. Never allocates.
OutputBlock& TakeReservedBlock(OutputBlock& head) noexcept;

// The same, looking from `from` on, which it then leaves at the block it
// returns: a call's writers, each writing the block it took, thus walk the
// chain once in all.
OutputBlock& TakeReservedBlockFrom(OutputBlock*& from) noexcept;

// Releases every buffer of the chain and every block after the head; the
// head record stays, with null `base` and `next`.
void FreeBlockChain(OutputBlock& head) noexcept;

// Releases every block after the head and empties the head, keeping its
// buffer. With `spares`, up to kSpareCommandBlocks blocks are kept there
// (emptied) instead of being released.
void TrimBlockChain(OutputBlock& head, SpareBlocks* spares = nullptr) noexcept;

// Releases the spare blocks.
void FreeSpareBlocks(SpareBlocks& spares) noexcept;

// Block number `index` of a chain, the head being block 0.
OutputBlock& ChainBlock(OutputBlock& head, int32_t index) noexcept;

}  // namespace inkband
