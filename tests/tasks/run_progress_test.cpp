// The output stamp of the restart record: none in a record of the older
// layouts, kept by every later note of the progress, gone when the step
// moves on.
#include <gtest/gtest.h>

#include <cstring>

#include "tasks/run_progress.h"

namespace {

TEST(RunProgress, TheOutputStampLivesUntilTheStepMovesOn) {
    TaskRestart r = fresh_restart("LIST", "LIST");
    EXPECT_EQ(r.length, sizeof(TaskRestart));
    EXPECT_EQ(stored_output_stamp(r), 0u);
    store_output_stamp(r, 0x1234567890ull);
    // Later notes of the progress write the record whole: the stamp stays.
    note_in_flight(r, "         7", 42);
    store_sort_digest(r, 99);
    EXPECT_EQ(r.length, sizeof(TaskRestart));
    EXPECT_EQ(stored_output_stamp(r), 0x1234567890ull);
    clear_step_progress(r);
    EXPECT_EQ(stored_output_stamp(r), 0u);
    // A record written before the stamp (256 bytes) names no state, whatever follows it.
    store_output_stamp(r, 5);
    r.length = kRestartWithProgressSize;
    EXPECT_EQ(stored_output_stamp(r), 0u);
    EXPECT_TRUE(restart_is_valid(r, kRestartWithProgressSize));
}

}  // namespace
