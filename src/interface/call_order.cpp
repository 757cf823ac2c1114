#include "interface/call_order.h"

#include <cstddef>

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

constexpr int16_t kStandardFirstRow[kSequenceOps] = {0, 2, 4, 5, 7, 9, 13, 16, 21, 21, 19};
constexpr int16_t kFormFeedFirstRow[kSequenceOps] = {0, 2, 4, 5, 7, 9, 15, 18, 21, 24, 27};

// The row that decides an op in a state, found by scanning the op's run as
// the tables are read: the row for the state, or the run's terminal row; -1
// when the run has neither.
template <std::size_t kRows>
constexpr int16_t ScanRun(const SequenceRow (&rows)[kRows], int16_t firstRow, int16_t state) noexcept {
    for (auto row = static_cast<std::size_t>(firstRow); row < kRows; ++row) {
        if (rows[row].fromState == state || rows[row].fromState == -1) return static_cast<int16_t>(row);
    }
    return -1;
}

// Every state a context can be in: the tables' states are 0 to 19.
inline constexpr int kSequenceStates = 20;

// The deciding row of every op in every state of both tables, worked out
// from the tables as its address (null where a run has none), so that a
// call's check is one load, not a scan.
struct DecidingRows {
    const SequenceRow* row[2][kSequenceOps][kSequenceStates];
};

constexpr DecidingRows MakeDecidingRows() noexcept {
    DecidingRows table{};
    for (int op = 0; op < kSequenceOps; ++op) {
        for (int state = 0; state < kSequenceStates; ++state) {
            const int16_t standard = ScanRun(kStandardRows, kStandardFirstRow[op], static_cast<int16_t>(state));
            const int16_t formFeed = ScanRun(kFormFeedRows, kFormFeedFirstRow[op], static_cast<int16_t>(state));
            table.row[0][op][state] = standard < 0 ? nullptr : kStandardRows + standard;
            table.row[1][op][state] = formFeed < 0 ? nullptr : kFormFeedRows + formFeed;
        }
    }
    return table;
}

constexpr DecidingRows kDecidingRows = MakeDecidingRows();

constexpr bool StatesStayInRange() noexcept {
    for (const SequenceRow& row : kStandardRows) {
        if (row.fromState >= kSequenceStates || row.toState >= kSequenceStates) return false;
    }
    for (const SequenceRow& row : kFormFeedRows) {
        if (row.fromState >= kSequenceStates || row.toState >= kSequenceStates) return false;
    }
    return true;
}
static_assert(StatesStayInRange(), "every state of the tables has its column");

// The row that decides `op` in the current state: the row for the state, or
// the run's terminal row. Null for an op outside the tables; a state outside
// them (never reached) is decided by a scan, as the tables read.
const SequenceRow* DecidingRow(const SequenceState* sequence, int16_t op) noexcept {
    if (op < 0 || op >= kSequenceOps) return nullptr;
    const int select = sequence->tableSelect == 0 ? 0 : 1;
    const int16_t state = sequence->state;
    if (state >= 0 && state < kSequenceStates) return kDecidingRows.row[select][op][state];
    const SequenceRow* rows = select == 0 ? kStandardRows : kFormFeedRows;
    const int16_t row = select == 0 ? ScanRun(kStandardRows, kStandardFirstRow[op], state)
                                    : ScanRun(kFormFeedRows, kFormFeedFirstRow[op], state);
    return row < 0 ? nullptr : &rows[row];
}

}  // namespace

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

int16_t CheckSequenceRow(const SequenceState* sequence, int16_t op, const SequenceRow*& row) noexcept {
    row = nullptr;
    if (sequence == nullptr) return -1;
    const SequenceRow* deciding = DecidingRow(sequence, op);
    if (deciding == nullptr) return -1;
    if (deciding->fromState != -1) row = deciding;
    return deciding->result;
}

}  // namespace inkband
