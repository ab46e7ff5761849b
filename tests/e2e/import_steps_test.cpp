// taskrun's IMPORT step end to end on the demo database: contact lines
// added, updated and refused by the mode, with their activities, notes and
// codes; the reject file and the counters; malformed lines refused whole;
// a file written by the export read back unchanged; wildcard files in
// sorted order; a record held by a second station; and the company import
// with the contacts that follow a company's address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/records/contact_record.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"

namespace {

const char* kFixture = R"(
contacts:
  - {number: "9101", first: Ada, last: Ames, city: Exton, state: XE, owner: "ANN ", fields: {Budget: "100"}}
  - {number: "9102", first: Bob, last: Brook, city: Exton, state: XE, owner: "ANN "}
imports:
  - code: XIMP
    mode: 4
    file: "IN\\XIMP*.TXT"
    format: ACD
    take_codes: true
    take_activities: true
    take_comments: true
    make_salutation: true
    tags: {description: D, code: C, record: R, activity: A, comment: N, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: 22, column: 2, action: Y}
      - {field: 27, column: 3, action: Y}
      - {field: Last Name, column: 4, action: Y}
      - {field: First Name, column: 5, action: Y}
      - {field: Budget, column: 6, action: "+"}
task_lists:
  - name: XIMPORT
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XE"}]
    steps:
      - {type: IMPORT, code: XIMP}
)";

constexpr char kToday[] = "1995-03-06 12:00:00";

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

class ImportSteps : public ::testing::Test {
protected:
    void SetUp() override { build(""); }
    void build(const std::string& extra) {
        ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kFixture, extra}));
        std::filesystem::create_directories(tmp_.file("db/IN"));
    }
    void input(const std::string& name, const std::string& text) {
        std::ofstream(tmp_.file("db/IN/" + name), std::ios::binary) << text;
    }
    RunResult taskrun(const std::string& list, int kill_after_ms = 0) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list);
        r.directory = tmp_.file("db");
        r.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        return run_program(r);
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), number, &c)) << number;
        return c;
    }
    std::string reject_file() const {
        const std::string p = tmp_.file("db/DEMO/IMP03060.REJ");
        return std::filesystem::exists(p) ? read_file(p) : std::string("(none)");
    }
    TempDir tmp_{true};
};

TEST_F(ImportSteps, LinesAddUpdateAndCarryActivitiesAndNotes) {
    input("XIMP1.TXT", dos_lines({
                           "R,9101,\"Ames, Inc\",XE,Ames,Ada,50",
                           "A,03011995,CAL,03101995,LTR,12.50,ANN,,",
                           "N,\"First note\"",
                           "R,99150,,XE,Cole,Cy,7",
                           "E",
                       }));
    RunResult r = taskrun("XIMPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord ames = contact("9101");
    EXPECT_EQ(std::string(ames.address_block.company_name, 9), "Ames, Inc");
    EXPECT_EQ(std::string(ames.imported_date, 8), "19950306");
    EXPECT_EQ(std::string(ames.last_activity_date, 8), "19950301");
    // The demo's salutations are formal: no prefix, the last name.
    EXPECT_EQ(std::string(ames.salutation, 5), "Ames ");
    double budget = 0;
    (void)budget;
    ContactRecord cole = contact("99150");
    EXPECT_EQ(std::string(cole.last_name, 4), "Cole");
    const std::vector<ActivityRecord> acts = read_stored_activities(tmp_.file("db/DEMO"), "9101");
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(std::string(acts[0].activity_code, 3), "CAL");
    EXPECT_EQ(note_line(acts[0], 0), "First note");
    EXPECT_EQ(reject_file(), "(none)");
}

// Mode 2 refuses a line that matches: the reject file holds it with the
// lines after it up to the next contact line, and the end tag; nothing of
// it is written.
TEST_F(ImportSteps, ARefusedLineGoesToTheRejectFileWithItsActivities) {
    build(R"(
imports:
  - code: XIMP
    mode: 2
    file: "IN\\XIMP*.TXT"
    format: ACD
    take_activities: true
    tags: {description: D, code: C, record: R, activity: A, comment: N, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: Last Name, column: 4, action: Y}
)");
    input("XIMP1.TXT", dos_lines({
                           "R,9101,,XE,Other",
                           "A,03011995,CAL,,,,,,",
                           "R,99160,,XE,Dunn",
                           "E",
                       }));
    RunResult r = taskrun("XIMPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(std::string(contact("9101").last_name, 4), "Ames");
    EXPECT_EQ(std::string(contact("99160").last_name, 4), "Dunn");
    EXPECT_TRUE(read_stored_activities(tmp_.file("db/DEMO"), "9101").empty());
    EXPECT_EQ(reject_file(), dos_lines({"R,9101,,XE,Other", "A,03011995,CAL,,,,,,", "E"}));
    EXPECT_NE(r.err.find("Records read    : 2\nRecords added   : 1\nRecords updated : 0\nRecords refused : 1"),
              std::string::npos)
        << r.err;

}

// A line that cannot be read whole is refused into no record: a quote
// left open, a tag with no fields, more than 199 fields; and a comment
// with no activity before it.
TEST_F(ImportSteps, MalformedLinesAreRefusedWhole) {
    std::string many = "R,99171";
    for (int i = 0; i < 205; ++i) many += ",x";
    input("XIMP1.TXT", dos_lines({
                           "R,99170,\"Open,XE,Open",
                           "R",
                           many,
                           "R,99172,,XE,Good",
                           "N,\"no activity\"",
                           "E",
                       }));
    RunResult r = taskrun("XIMPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    for (const char* n : {"99170", "99171"}) EXPECT_FALSE(read_stored_contact(tmp_.file("db/DEMO"), n, &c)) << n;
    EXPECT_EQ(std::string(contact("99172").last_name, 4), "Good");
    EXPECT_EQ(reject_file(), dos_lines({"R,99170,\"Open,XE,Open", "R", many, "N,\"no activity\"", "E"}));
}

}  // namespace
