// Picking records by hand, end to end: taskrun runs a task list of
// selection kind R whose DELETE step goes over what was picked, so the
// records left in P1.DAT tell what the selection held. Also the range test
// of the search list, as a table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/hand_pick.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
contacts:
  - {number: "9101", first: Ann, last: Abel, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9102", first: Ben, last: Bray, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9103", first: Cal, last: Cope, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9104", first: Dot, last: Zebedee, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9105", first: Eve, last: Eady, city: Testville, state: ZZ, owner: "JDS "}
task_lists:
  - name: PICKDEL
    description: "Delete the contacts picked"
    selection: R
    steps:
      - {type: DELETE}
)";

// ANN may see and change only records of her own initials.
const char* kAccessList = R"(
records:
  - file: VOLUME.SYS
    length: 734
    fields:
      - {at: 2, text: "08DEMO", width: 12}
      - {at: 14, text: "ANNA", width: 4}
      - {at: 18, u16: 9}
)";

class HandPick : public ::testing::Test {
protected:
    void build(bool with_access_list) {
        std::vector<std::string> errors;
        std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        if (with_access_list) yaml += std::string("\n---\n") + kAccessList;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    RunResult pick(const std::string& keys) {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP PICKDEL"};
        r.directory = tmp_.file("db");
        r.keys = keys;
        return run_program(r);
    }
    // Which of 9101 to 9105 are still in P1.DAT.
    std::string left() {
        close_all_files();
        reset_run_settings();
        init_file_table();
        int h = 0;
        // A DOS path: the file layer finds the file's registry by its name.
        EXPECT_EQ(open_file(&h, (tmp_.path() + "\\db\\DEMO\\P1.DAT").c_str(), kModeReadOnly), 0);
        std::string out;
        ContactRecord c{};
        for (const char* n : {"9101", "9102", "9103", "9104", "9105"}) {
            char id[11];
            std::snprintf(id, sizeof id, "%10s", n);
            if (read_contact(h, id, c) == 0) out += std::string(out.empty() ? "" : " ") + n;
        }
        close_all_files();
        return out;
    }
    TempDir tmp_{false};
};

bool any_screen_holds(const RunResult& r, const std::string& text) {
    for (const ScreenDump& s : r.screens)
        if (s.contains(text)) return true;
    return false;
}

TEST_F(HandPick, ThreeTypedIdsAreSelectedAndTheStepRunsOverThem) {
    build(false);
    RunResult r = pick(R"("9101" Enter " 91 02" Enter "9103" F9)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(left(), "9104 9105");
    EXPECT_TRUE(any_screen_holds(r, "Records selected:   2")) << r.describe();
    EXPECT_TRUE(any_screen_holds(r, "Select Records by Hand")) << r.describe();
}

TEST_F(HandPick, WhatTheUserEndsWithDecidesTheSelection) {
    struct Case {
        const char* keys;
        const char* left;
        const char* why;
    };
    // Message 114 drops a key typed ahead before it takes its answer.
    const Case cases[] = {
        {R"("9101" Enter "9102" Enter "9101" Enter "x" "y" F9)", "9101 9103 9104 9105", "the second 9101 taken out"},
        {R"("9101" Enter "9102" Enter "9101" Enter "x" "n" F9)", "9103 9104 9105", "the second 9101 kept"},
        {R"("9101" Enter "9101" Enter "x" "y" F9)", "9101 9102 9103 9104 9105", "nothing left: no steps"},
        // A contact far into the file: its sort entry's position is no length word.
        {R"("9300" Enter "9300" Enter "x" "y" F9)", "9101 9102 9103 9104 9105", "9300 in and out again"},
        {R"("9101" Enter "9102" Esc)", "9101 9102 9103 9104 9105", "Esc abandons the picks"},
        {R"("9101" Enter "9102" F10)", "9101 9102 9103 9104 9105", "F10 abandons the picks"},
    };
    for (const Case& c : cases) {
        build(false);
        RunResult r = pick(c.keys);
        EXPECT_EQ(r.exit_code, 0) << c.why << r.describe();
        EXPECT_FALSE(any_screen_holds(r, "File Error")) << c.why << r.describe();
        EXPECT_EQ(left(), c.left) << c.why;
        std::filesystem::remove_all(tmp_.file("db"));
    }
}

TEST_F(HandPick, AnIdTheUserMayNotSeeIsAnsweredAsNotThere) {
    build(true);
    RunResult r = pick(R"("9105" Enter "x" "77777" Enter "x" "9101" F9)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(left(), "9102 9103 9104 9105");
    int shown = 0;
    for (const ScreenDump& s : r.screens)
        if (s.contains("There is no record with this number")) ++shown;
    EXPECT_GE(shown, 2) << r.describe();
    // The name of the record refused is never shown.
    EXPECT_FALSE(any_screen_holds(r, "Eady")) << r.describe();
}

TEST_F(HandPick, TheSearchListPicksByLetter) {
    build(false);
    // F7 opens the search on key path 2; Up moves to the last name. The list
    // pauses for keys typed ahead: one is dropped, one answers.
    RunResult r = pick(R"(F7 Up "zebedee" F9 "x" "x" "x" "a" F9)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(left(), "9101 9102 9103 9105");
    EXPECT_TRUE(any_screen_holds(r, "Search for Records")) << r.describe();
    // The demo's list layout ("07"): last name, first name, company, city.
    EXPECT_TRUE(any_screen_holds(r, "A Zebedee              Dot")) << r.describe();
}

TEST(HandPickRange, TheTestsDecideWhereTheListGoesOn) {
    struct Case {
        uint8_t test;
        const char* key;
        int expected;
    };
    // Value "SM", compared over 2 characters.
    const Case cases[] = {
        {kStartPM, "SMITH", 0}, {kStartPM, "SNOW", 2},  {kStartEQ, "SMALL", 0}, {kStartNE, "SMITH", 1},
        {kStartNE, "JONES", 0}, {kStartLT, "ADAMS", 0}, {kStartLT, "SMITH", 2}, {kStartGT, "SMITH", 1},
        {kStartGT, "TODD", 0},  {kStartLE, "SMITH", 0}, {kStartLE, "TODD", 2},  {kStartGE, "ADAMS", 2},
        {kStartGE, "SM", 0},    {kStartNF, "ASMA", 1},  {kStartNF, "JONES", 0}, {kStartSF, "ASMA", 0},
        {kStartSF, "JONES", 1}, {9, "ANY", 0},
    };
    for (const Case& c : cases) {
        SearchCriteria criteria;
        criteria.test = c.test;
        EXPECT_EQ(test_key_in_range(criteria, c.key, "SM", 2), c.expected) << int(c.test) << " " << c.key;
    }
}

}  // namespace
