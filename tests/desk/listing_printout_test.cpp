// The listings' work file (its name counted up, made private, its lines
// moved up when an activity's lines leave, gone when closed) and the
// print-out's header with the descriptions it looks up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "desk/activities/activity_printout.h"
#include "desk/activities/listing_work_file.h"
#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "tests/desk/activity_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The two functions are checked as a chain: the name made from the comm file's name is what gets
// counted up. The last four characters are carried over behind KVPM, so KVII0099 gives KVPM0099,
// and counting carries through all four digits to KVPM0100. A tail that is no number is kept in
// the first name and only counts as 0 in the step after it.
TEST(ListingWorkFile, TheNameComesFromTheCommFilesAndCountsUp) {
    struct Case {
        const char* from;
        const char* first;
        const char* next;
    };
    const Case cases[] = {
        {"KVII0001", "KVPM0001", "KVPM0002"},
        {"KVII0099", "KVPM0099", "KVPM0100"},
        {"", "KVPM0000", "KVPM0001"},        // no name in the comm file
        {"AB", "KVPM0000", "KVPM0001"},
        {"KVIIXY12", "KVPMXY12", "KVPM0001"},   // not a number: counts from 0
    };
    for (const Case& c : cases) {
        const std::string first = first_listing_file_name(c.from);
        EXPECT_EQ(first, c.first) << c.from;
        EXPECT_EQ(next_listing_file_name(first), c.next) << c.from;
    }
}

TEST(ListingWorkFile, ItIsPrivateTakesTheNextFreeNameAndGoesWhenClosed) {
    TempDir dir;
    std::memcpy(run_settings().work_file_name, "KVII0007", 8);
    // Takes the name that KVII0007 leads to first, so open() has to step on to KVPM0008.
    write_file("KVPM0007", "another listing's");
    {
        // The 10 is the bytes per line: nine characters and a terminator. The block ends the
        // object's life, so the check after it sees what closing does to the file.
        ListingWorkFile file(10);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.name(), "KVPM0008");
        struct stat st {};
        ASSERT_EQ(stat("KVPM0008", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Writing at index lines() appends, since that index is one past the last line.
        for (const char* line : {"line 0   ", "line 1   ", "line 2   ", "line 3   "}) file.write(file.lines(), line);
        file.remove(1, 2);
        EXPECT_EQ(file.lines(), 2);
        char back[11] = {};
        ASSERT_TRUE(file.read(1, back));
        EXPECT_STREQ(back, "line 3   ");
        EXPECT_FALSE(file.read(2, back));
        // Two lines of 10 bytes: the file itself is cut, with no old lines left behind the last
        // one.
        EXPECT_EQ(std::filesystem::file_size("KVPM0008"), 20u);
    }
    EXPECT_FALSE(std::filesystem::exists("KVPM0008"));
    EXPECT_EQ(read_file("KVPM0007"), "another listing's");
    // The settings are shared by the whole program, so the work file name must not stay set for
    // later tests.
    reset_run_settings();
}

using ActivityPrintout = ActivityFixture;

TEST_F(ActivityPrintout, TheHeaderLooksUpTheCodesAndKeepsTheAmountInRange) {
    const std::string path = "HEADER.TXT";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    OutputSettings& out = run_settings().output;
    out.destination = kToFile;
    // With every control string but the line end empty, the file holds plain text that can be
    // compared whole.
    std::memset(out.control_strings, 0, sizeof out.control_strings);
    std::memcpy(out.control_strings[kStringLineEnd], "\n", 1);
    ASSERT_EQ(open_report_output_on(fd), 0);

    ActivityRecord a;
    std::memset(&a, ' ', sizeof a);
    put_text(a.activity_date, "19941025");
    put_text(a.activity_code, "QUO");
    put_text(a.follow_up_date, "19941109");
    put_text(a.follow_up_code, "XYZ");   // not in table '1'
    // Too large for the amount's range, so the header prints 0.00 in its place.
    const double too_large = 12345678.0;
    std::memcpy(&a.amount, &too_large, sizeof too_large);
    put_text(a.account_rep, "BOB");
    put_text(a.completed_on, "");
    put_text(a.completed_by, "");        // blank: not looked up
    put_text(contact_.phone, "2075550123");
    print_activity_header(handles_[kDeskCodes], contact_, "Daniel Okafor", a, false);
    close_report_output();

    // The unknown code XYZ prints question marks, while the blank completed-by prints blanks,
    // which shows that it was not looked up. A blank date keeps its slashes.
    const std::string expected =
        "Company:                                Name: Daniel Okafor\n"
        " Record:          1                    Phone: (207) 555-0123\n" +
        std::string(78, '-') + "\n" +
        "      Activity: 10/25/1994 Code: QUO Quotation          Amount:          0.00\n"
        "  Follow-up On: 11/09/1994 Code: XYZ ????????????????????  Rep: BOB Bob Ellery   \n"
        "  Completed On:   /  /                            Completed By:                  \n";
    EXPECT_EQ(read_file(path), expected);
    // Starts at 1 so that the 0 checked below can only have come from the record.
    double amount = 1;
    std::memcpy(&amount, &a.amount, sizeof amount);
    EXPECT_EQ(amount, 0.0);   // set to 0 in the buffer too
}

}  // namespace
