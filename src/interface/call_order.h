// The call-order state machine. Every entry point with an operation number
// asks CheckSequenceRow before it does anything and, once it has succeeded,
// moves on by the row that admitted it (AdvanceByRow). Two constant tables
// say, per operation, from which states it is allowed and which state it
// leads to. State numbers appear in this file and call_order.cpp only.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Operation numbers of the entry points (the tables hold rows for 0 to 10).
enum SequenceOp : int16_t {
    kOpInitTwo = 1,
    kOpInitPart = 3,
    kOpProduce = 4,
    kOpComplete = 5,
    kOpFlush = 6,
    kOpFormFeed = 8,
};

inline constexpr int kSequenceOps = 11;

struct SequenceRow {
    int16_t fromState;  // -1 marks the terminal row of a run
    int16_t toState;
    int16_t result;     // 0, or the refusal of a terminal row
};

// A new context's call order: the standard table, waiting for the settings
// check.
void StartSequence(SequenceState& sequence) noexcept;

// Whether the settings check may run: the context has its call-order record
// and has had no settings check yet (nor one that switched to form feed).
bool AwaitsSettingsCheck(const SequenceState* sequence) noexcept;

// Switches a job that waits for its settings check to the form-feed table,
// at the state where that table expects the check.
void SwitchToFormFeedTable(SequenceState& sequence) noexcept;

// 0 when `op` is allowed in the current state, else the refusal (-256 or -1);
// -1 without a SequenceState. Changes nothing. Hands out the row admitting
// `op` (null with a refusal), so that the entry point advances by it without
// a second look at the table.
int16_t CheckSequenceRow(const SequenceState* sequence, int16_t op, const SequenceRow*& row) noexcept;

// Moves to the state of `row`, which CheckSequenceRow gave for the current
// state.
inline void AdvanceByRow(SequenceState& sequence, const SequenceRow& row) noexcept { sequence.state = row.toState; }

}  // namespace inkband
