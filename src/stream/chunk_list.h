// The chunk list handed to the caller: (pointer, length) pairs that point at
// the filled part of the context's blocks, valid until the next completion.
#pragma once

#include "core/output_context.h"

namespace inkband {

// Allocates the pool, its list and `kChunkSlots` slots; null when memory
// runs out (nothing stays allocated).
ChunkPool* CreateChunkPool() noexcept;
void DestroyChunkPool(ChunkPool*& pool) noexcept;

// Empties the list; the slots keep their old contents.
void ResetChunks(ChunkPool& pool) noexcept;

// Makes room for `count` chunks in the list, growing the slot array when
// needed (the reservation of output_need.h). False when memory runs out; the
// list is unchanged.
bool ReserveChunks(ChunkPool& pool, int32_t count) noexcept;

// Adds a chunk for the filled part of `block` (from its base).
void AppendChunk(ChunkPool& pool, const OutputBlock& block) noexcept;

// Points the list at the slots and hands it to the caller.
void PublishChunks(ChunkPool& pool, ChunkList** out) noexcept;

}  // namespace inkband
