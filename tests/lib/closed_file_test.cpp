// A file closed around a command and put back into its slot: the named
// lock its handle held is taken again, so that another station still finds
// the record on screen in use; a lock another station took meanwhile is
// reported, and the file is back all the same.
#include <gtest/gtest.h>

#include <string>

#include "lib/files/closed_file.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/temp_dir.h"

namespace {

class ClosedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        init_file_table(2);
        // A file that compares its keys as they are: no collating sequence needed.
        ASSERT_EQ(create_file("CODES.SYS", 10, 300, 50), 0);
        ASSERT_EQ(open_file(&h_, "CODES.SYS", kModeNormal), 0);
        std::string record(50, ' ');
        record[0] = 50;
        record[1] = 0;
        record.replace(2, 10, "       902");
        ASSERT_EQ(write_record(h_, "       902", record.data(), record.size()), 0);
    }
    void TearDown() override { close_all_files(); }

    // What another station gets when it asks for the record's lock.
    int other_station_locks() {
        RunRequest r;
        r.program = "record_lock_holder";
        r.args = {"CODES.SYS", "       902", "HELD", "GO", "0"};
        r.directory = tmp_.path();
        return run_program(r).exit_code;
    }

    TempDir tmp_;
    int h_ = 0;
};

TEST_F(ClosedFileTest, TheLockOfTheRecordOnScreenIsTakenAgainWhenTheFileIsBack) {
    ASSERT_EQ(lock_name(h_, "       902"), 0);
    ClosedFile closed;
    ASSERT_TRUE(close_noting(h_, &closed));
    EXPECT_EQ(file_block(h_), nullptr);
    EXPECT_EQ(reopen_closed_file(closed), 0);
    ASSERT_NE(file_block(h_), nullptr);   // back in its own slot
    EXPECT_TRUE(file_block(h_)->lock_held);
    EXPECT_EQ(other_station_locks(), 84);
    EXPECT_EQ(unlock_name(h_, "       902"), 0);
    EXPECT_EQ(other_station_locks(), 0);
}

TEST_F(ClosedFileTest, ALockTakenElsewhereMeanwhileIsReportedWithTheFileBack) {
    ASSERT_EQ(lock_name(h_, "       902"), 0);
    ClosedFile closed;
    ASSERT_TRUE(close_noting(h_, &closed));
    SecondStation other(tmp_.path(), "CODES.SYS", "       902");
    ASSERT_TRUE(other.holding());
    EXPECT_EQ(reopen_closed_file(closed), 84);
    EXPECT_NE(file_block(h_), nullptr);
    EXPECT_TRUE(other.release());
}

}  // namespace
