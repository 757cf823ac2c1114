// Everything of a job that a refused call must leave as it was: the call
// order, the per-page fields, the speed-only fields, every plane's positions
// and block contents, the command chain and the chunk list. Every field of
// the context and of its records is either in it or named as left out, with
// the reason, and a field added without either fails to compile
// (context_snapshot.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "core/output_context.h"

namespace inkband::test {

// The blocks are kept as one run of bytes and a size per block, not a vector
// per block: a job can hold thousands of pending command blocks (a raster
// skip over two billion lines), and the fuzz targets take a snapshot before
// every call that may be refused.
struct ContextSnapshot {
    std::vector<int64_t> fields;
    std::vector<int64_t> blockSizes;         // each block's bytes (0 for one without a buffer)
    std::vector<unsigned char> blockBytes;   // the blocks' contents, one after another

    bool SameBlocks(const ContextSnapshot& other) const {
        return blockSizes == other.blockSizes && blockBytes == other.blockBytes;
    }
    bool operator==(const ContextSnapshot&) const = default;
};

ContextSnapshot Snapshot(const OutputContext& context);

}  // namespace inkband::test
