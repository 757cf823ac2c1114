#include "interface/call_order.h"

namespace inkband {

namespace {

// The states where a job waits for its settings check, in each table.
constexpr int16_t kStandardAwaitsSettings = 1;
constexpr int16_t kFormFeedAwaitsSettings = 9;

constexpr SequenceRow kStandardRows[] = {
    {0, 1, 0},     {-1, -1, -256},                                // op 0
    {1, 2, 0},     {-1, -1, -256},                                // op 1
    {-1, -1, -256},                                               // op 2
    {2, 3, 0},     {-1, -1, -256},                                // op 3
    {3, 4, 0},     {-1, -1, -256},                                // op 4
    {4, 3, 0},     {5, 6, 0},      {7, 2, 0},  {-1, -1, -256},    // op 5
    {3, 7, 0},     {6, 7, 0},      {-1, -1, -256},                // op 6
    {3, 5, 0},     {6, 5, 0},      {-1, -1, -256},                // op 7
    {2, 0, 0},     {-1, -1, -256},                                // op 10
    {-1, -1, -1},                                                 // ops 8 and 9
};

constexpr SequenceRow kFormFeedRows[] = {
    {8, 9, 0},     {-1, -1, -256},                                          // op 0
    {9, 10, 0},    {-1, -1, -256},                                          // op 1
    {-1, -1, -256},                                                         // op 2
    {10, 11, 0},   {-1, -1, -256},                                          // op 3
    {11, 12, 0},   {-1, -1, -256},                                          // op 4
    {12, 11, 0},   {13, 14, 0}, {15, 10, 0}, {17, 18, 0}, {16, 19, 0},
    {-1, -1, -256},                                                         // op 5
    {10, 16, 0},   {18, 16, 0}, {-1, -1, -256},                             // op 6
    {10, 17, 0},   {18, 17, 0}, {-1, -1, -256},                             // op 7
    {11, 15, 0},   {14, 15, 0}, {-1, -1, -256},                             // op 8
    {11, 13, 0},   {14, 13, 0}, {-1, -1, -256},                             // op 9
    {9, 8, 0},     {19, 8, 0},  {-1, -1, -256},                             // op 10
    {-1, -1, -1},                                                           // none
};

static_assert(sizeof(kStandardRows) / sizeof(SequenceRow) == 22);
static_assert(sizeof(kFormFeedRows) / sizeof(SequenceRow) == 31);

const SequenceTable& TableFor(const SequenceState* sequence) noexcept {
    return sequence->tableSelect == 0 ? kStandardSequenceTable : kFormFeedSequenceTable;
}

// The row that decides `op` in the current state: the row for the state, or
// the run's terminal row. Null for an op outside the tables.
const SequenceRow* DecidingRow(const SequenceState* sequence, int16_t op) noexcept {
    if (op < 0 || op >= kSequenceOps) return nullptr;
    const SequenceTable& table = TableFor(sequence);
    for (int16_t row = table.opFirstRow[op]; row < table.rowCount; ++row) {
        const SequenceRow& r = table.rows[row];
        if (r.fromState == sequence->state || r.fromState == -1) return &r;
    }
    return nullptr;
}

}  // namespace

const SequenceTable kStandardSequenceTable{
    {0, 2, 4, 5, 7, 9, 13, 16, 21, 21, 19}, kStandardRows, 22};
const SequenceTable kFormFeedSequenceTable{
    {0, 2, 4, 5, 7, 9, 15, 18, 21, 24, 27}, kFormFeedRows, 31};

void StartSequence(SequenceState& sequence) noexcept {
    sequence.state = kStandardAwaitsSettings;
    sequence.tableSelect = 0;
}

bool AwaitsSettingsCheck(const SequenceState* sequence) noexcept {
    return sequence != nullptr && sequence->state == kStandardAwaitsSettings;
}

void SwitchToFormFeedTable(SequenceState& sequence) noexcept {
    sequence.tableSelect = 1;
    sequence.state = kFormFeedAwaitsSettings;
}

int16_t CheckSequence(const SequenceState* sequence, int16_t op) noexcept {
    const SequenceRow* row = nullptr;
    return CheckSequenceRow(sequence, op, row);
}

int16_t CheckSequenceRow(const SequenceState* sequence, int16_t op, const SequenceRow*& row) noexcept {
    row = nullptr;
    if (sequence == nullptr) return -1;
    const SequenceRow* deciding = DecidingRow(sequence, op);
    if (deciding == nullptr) return -1;
    if (deciding->fromState != -1) row = deciding;
    return deciding->result;
}

int16_t AdvanceSequence(SequenceState* sequence, int16_t op) noexcept {
    if (sequence == nullptr) return -1;
    const SequenceRow* row = DecidingRow(sequence, op);
    if (row == nullptr || row->fromState == -1) return -1;
    sequence->state = row->toState;
    return 0;
}

}  // namespace inkband
