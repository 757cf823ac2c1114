// Reserve, then write. Before a producing call writes anything it works out
// what it may add to the chunk list, its need, and reserves it: an empty
// command block for every command (one command a block) and a chunk slot for
// every chunk. Only the reservation can fail (memory), and it fails before
// the job has changed; the writers then take reserved blocks and slots, which
// never allocates.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

struct OutputNeed {
    int32_t commands = 0;  // command blocks
    int32_t chunks = 0;    // chunk slots: the commands' and the band blocks'
};

constexpr OutputNeed operator+(OutputNeed a, OutputNeed b) noexcept {
    return {a.commands + b.commands, a.chunks + b.chunks};
}

// One command that is one chunk (job header, plane set, form feed, a skip).
inline constexpr OutputNeed kOneCommand{1, 1};

// Reserves the command blocks and chunk slots of a need that has any.
bool ReserveCommandsAndChunks(OutputContext& context, OutputNeed need) noexcept;

// Reserves `need`: false when memory runs out. Nothing is written either
// way; blocks or slots reserved before a failure stay as spare room.
// Command blocks kept from earlier calls are used before new ones.
inline bool ReserveOutput(OutputContext& context, OutputNeed need) noexcept {
    context.commandTake = &context.commandBlock;
    if (need.commands <= 0 && need.chunks <= 0) return true;  // most lines add no chunk
    return ReserveCommandsAndChunks(context, need);
}

// The call's next reserved command block, for one command. Never allocates;
// the writers of a call walk the command chain once in all.
OutputBlock& TakeCommandBlock(OutputContext& context) noexcept;

}  // namespace inkband
