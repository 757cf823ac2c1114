// Everything of a job that a refused call must leave as it was: the call
// order, the per-page fields, every plane's positions and block contents,
// the command chain and the chunk list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/output_context.h"

namespace inkband::test {

struct ContextSnapshot {
    std::vector<int64_t> fields;
    std::vector<std::vector<unsigned char>> blocks;

    bool operator==(const ContextSnapshot&) const = default;
};

ContextSnapshot Snapshot(const OutputContext& context);

}  // namespace inkband::test
