/*
 * Keeps one growable slot array and one list header for the output. Chunks are appended to the
 * slots by count, and the list's own pointer is set only when it is published. A chunk refers to
 * its block's memory without copying it, so the block must stay unchanged until the caller has
 * read it.
 */
#include "stream/chunk_list.h"

#include <cstring>

#include "core/output_block.h"
#include "platform/memory.h"

namespace inkband {

ChunkPool* CreateChunkPool() noexcept {
    ChunkPool* pool = AllocateRecords<ChunkPool>(1);
    if (pool == nullptr) return nullptr;
    pool->list = AllocateRecords<ChunkList>(1);
    if (pool->list != nullptr) pool->chunks = AllocateRecords<Chunk>(kChunkSlots);
    // The pool record starts zeroed, so chunks is also null when the list allocation failed; one
    // test covers both failures.
    if (pool->chunks == nullptr) {
        ReleaseAndClear(pool->list);
        Release(pool);
        return nullptr;
    }
    pool->slotCount = kChunkSlots;
    return pool;
}

void DestroyChunkPool(ChunkPool*& pool) noexcept {
    if (pool == nullptr) return;
    ReleaseAndClear(pool->chunks);
    ReleaseAndClear(pool->list);
    ReleaseAndClear(pool);
}

void ResetChunks(ChunkPool& pool) noexcept { pool.list->count = 0; }

bool ReserveChunks(ChunkPool& pool, int32_t count) noexcept {
    if (count <= pool.slotCount) return true;
    if (count > INT16_MAX) return false;  // the list counts in 16 bits
    Chunk* grown = AllocateRecords<Chunk>(static_cast<std::size_t>(count));
    if (grown == nullptr) return false;
    std::memcpy(grown, pool.chunks, sizeof(Chunk) * static_cast<std::size_t>(pool.slotCount));
    Release(pool.chunks);
    pool.chunks = grown;
    pool.slotCount = count;
    // A list already published must follow the move, or it would point at the released array.
    if (pool.list->chunks != nullptr) pool.list->chunks = grown;
    return true;
}

// There is no bounds check here: ReserveChunks must have made room first.
void AppendChunk(ChunkPool& pool, const OutputBlock& block) noexcept {
    Chunk& slot = pool.chunks[pool.list->count];
    slot.data = block.base;
    slot.length = static_cast<uint32_t>(FillLength(block)) & 0xFFFFu;
    pool.list->count = static_cast<int16_t>(pool.list->count + 1);
}

void PublishChunks(ChunkPool& pool, ChunkList** out) noexcept {
    pool.list->chunks = pool.chunks;
    *out = pool.list;
}

}  // namespace inkband
