// The call-order tables: every op from every state of both tables, and the
// order rules as the entry points see them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "interface/call_order.h"
#include "kit/settings.h"
#include "support/job_handle.h"

namespace inkband::test {
using namespace kit;
namespace {

// The transitions, written out by op: {op, {from, to}...}; an op missing
// from a state is refused with the op's refusal.
struct TableCase {
    const char* name;
    int16_t tableSelect;
    // Keyed by op. A from state may appear only once per op, because the test keeps the last match
    // it finds.
    std::map<int, std::set<std::pair<int, int>>> transitions;
    // What CheckSequence returns when the state does not allow the op. It needs an entry for every
    // op, even one without transitions, since the test reads it with at().
    std::map<int, int> refusal;  // op -> refusal
};

// The standard table uses states 0 to 7 and the form-feed table 8 to 19, with no overlap. Op 5
// leads to a different state depending on where it starts: in the standard table 4 goes to 3, 5 to
// 6 and 7 to 2. Op 2 has no transition in either table yet is refused with -256, whereas ops 8 and
// 9 get -1 in the standard table.
const TableCase kTables[] = {
    {"standard",
     0,
     {{0, {{0, 1}}},
      {1, {{1, 2}}},
      {3, {{2, 3}}},
      {4, {{3, 4}}},
      {5, {{4, 3}, {5, 6}, {7, 2}}},
      {6, {{3, 7}, {6, 7}}},
      {7, {{3, 5}, {6, 5}}},
      {10, {{2, 0}}}},
     {{0, -256}, {1, -256}, {2, -256}, {3, -256}, {4, -256}, {5, -256}, {6, -256}, {7, -256}, {8, -1}, {9, -1},
      {10, -256}}},
    {"form feed",
     1,
     {{0, {{8, 9}}},
      {1, {{9, 10}}},
      {3, {{10, 11}}},
      {4, {{11, 12}}},
      {5, {{12, 11}, {13, 14}, {15, 10}, {17, 18}, {16, 19}}},
      {6, {{10, 16}, {18, 16}}},
      {7, {{10, 17}, {18, 17}}},
      {8, {{11, 15}, {14, 15}}},
      {9, {{11, 13}, {14, 13}}},
      {10, {{9, 8}, {19, 8}}}},
     {{0, -256}, {1, -256}, {2, -256}, {3, -256}, {4, -256}, {5, -256}, {6, -256}, {7, -256}, {8, -256}, {9, -256},
      {10, -256}}},
};

// Every op from every state (and from a state outside the tables, decided
// by a scan), through the check and the advance the entry points use.
TEST(CallOrderTables, EveryOpFromEveryStateMatchesTheTransitions) {
    for (const TableCase& table : kTables) {
        SCOPED_TRACE(table.name);
        for (int op = 0; op < kSequenceOps; ++op) {
            for (int state = 0; state <= 20; ++state) {
                SCOPED_TRACE(testing::Message() << "op " << op << " state " << state);
                SequenceState sequence{static_cast<int16_t>(state), table.tableSelect};
                int expectedTo = -1;
                for (auto [from, to] : table.transitions.count(op) ? table.transitions.at(op)
                                                                   : std::set<std::pair<int, int>>{}) {
                    if (from == state) expectedTo = to;
                }
                const SequenceRow* row = nullptr;
                const int16_t checked = CheckSequenceRow(&sequence, static_cast<int16_t>(op), row);
                if (expectedTo >= 0) {
                    EXPECT_EQ(checked, 0);
                    ASSERT_NE(row, nullptr);
                    AdvanceByRow(sequence, *row);
                    EXPECT_EQ(sequence.state, expectedTo);
                } else {
                    EXPECT_EQ(checked, table.refusal.at(op));
                    EXPECT_EQ(row, nullptr) << "a refusal hands out no row to advance by";
                    EXPECT_EQ(sequence.state, state);
                }
                EXPECT_EQ(sequence.tableSelect, table.tableSelect);
            }
        }
    }
}

TEST(CallOrderTables, MissingRecordAndUnknownOpsAreRefused) {
    const SequenceRow* row = nullptr;
    EXPECT_EQ(CheckSequenceRow(nullptr, kOpInitTwo, row), -1);
    EXPECT_EQ(row, nullptr);
    SequenceState sequence{1, 0};
    for (const int16_t op : {int16_t{11}, int16_t{-1}}) {
        EXPECT_EQ(CheckSequenceRow(&sequence, op, row), -1) << "op " << op;
        EXPECT_EQ(row, nullptr) << "op " << op;
    }
    EXPECT_EQ(sequence.state, 1);
}

// The order rules through the entry points that need no producing.
TEST(CallOrder, EntryPointsOutOfOrderAreRefusedWithoutChange) {
    JobHandle job;
    // The form-feed flag defaults to 0, which keeps the job on the standard table to the end of
    // the test.
    const JobSettings settings = MakeSettings(ChoiceForEntry('A'));
    ChunkList* chunks = nullptr;
    RasterLine line{};

    // Opening has already moved the job to state 1, where only OutputInitTwo may follow. The state
    // is read again after the refusals to show that they left it alone.
    EXPECT_EQ(OutputInitPart(&job.handle, &settings), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputCompleteThree(&job.handle), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(job.state(), 1);
    ASSERT_EQ(OutputInitTwo(&job.handle, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_OK);
    EXPECT_EQ(job.state(), 2);

    // No page yet: producing is out of order, a form feed has no place at all.
    EXPECT_EQ(OutputProduceThree(&job.handle, &line, &chunks), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputFlushThree(&job.handle, &chunks), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputFormFeedThree(&job.handle, &chunks, 100), OUTPUT_STATUS_NOT_IN_TABLE);
    // Refused calls must leave the caller's list pointer as it was.
    EXPECT_EQ(chunks, nullptr);
    EXPECT_EQ(job.state(), 2);

    ASSERT_EQ(OutputInitPart(&job.handle, &settings), OUTPUT_STATUS_OK);
    EXPECT_EQ(job.state(), 3);
    EXPECT_EQ(OutputInitPart(&job.handle, &settings), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputFormFeedThree(&job.handle, &chunks, 100), OUTPUT_STATUS_NOT_IN_TABLE);
    // A repeated OutputInitTwo reports a different status from the repeated OutputInitPart above,
    // though both are refused because of the state.
    EXPECT_EQ(OutputInitTwo(&job.handle, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_NOT_IN_TABLE);
    EXPECT_EQ(job.state(), 3);
    EXPECT_EQ(job.table(), 0);
}

}  // namespace
}  // namespace inkband::test
