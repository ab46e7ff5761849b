// taskrun's IMPORT step end to end on the demo database: contact lines
// added, updated and refused by the mode, with their activities, notes and
// codes; the reject file and the counters; malformed lines refused whole;
// a file written by the export read back unchanged; wildcard files in
// sorted order; a record held by a second station; and the company import
// with the contacts that follow a company's address.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/code_record.h"
#include "lib/records/contact_record.h"
#include "platform/dos/region_lock.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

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
    RunResult taskrun(const std::string& list, std::vector<std::string> extra = {}) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, extra);
        r.directory = tmp_.file("db");
        r.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
        r.faketime = kToday;
        return run_program(r);
    }
    // A run with drive A on the folder "disk" and a key script.
    RunResult taskrun_with_disk(const std::string& list, const std::string& keys) {
        std::filesystem::create_directories(tmp_.file("disk"));
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, {});
        r.directory = tmp_.file("db");
        r.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}, {"PELLMARK_DRIVE_A", tmp_.file("disk")}};
        r.faketime = kToday;
        r.keys = keys;
        return run_program(r);
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), number, &c)) << number;
        return c;
    }
    std::string reject_file(char digit = '0') const {
        const std::string p = tmp_.file(std::string("db/DEMO/IMP0306") + digit + ".REJ");
        return std::filesystem::exists(p) ? read_file(p) : std::string("(none)");
    }
    // Directories where the list's kept state goes (their names from a
    // run of it cut off at its first commit), so that none can be written.
    ::testing::AssertionResult block_kept_state() {
        const std::string probe = tmp_.file("probe");
        std::filesystem::copy(tmp_.file("db"), probe, std::filesystem::copy_options::recursive);
        RunRequest cut;
        cut.program = "taskrun";
        cut.args = ann_runs("XIMPORT", {});
        cut.directory = probe;
        cut.env = {{"PELLMARK_DRIVE_C", probe}, {"PELLMARK_STOP_AT", "import-before-data-commit"}};
        cut.faketime = kToday;
        const RunResult r = run_program(cut);
        if (r.exit_code != 128 + SIGKILL) return ::testing::AssertionFailure() << r.describe();
        for (const auto& e : std::filesystem::directory_iterator(probe + "/DEMO")) {
            const std::string name = e.path().filename().string();
            if (name.size() != 12 || name[0] != 'R' || name.compare(8, 3, ".RS") != 0) continue;
            for (char last : {'1', '2', 'P'})
                std::filesystem::create_directories(tmp_.file("db/DEMO/" + name.substr(0, 11) + last + "/held"));
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no kept state";
    }
    TempDir tmp_{true};
};

constexpr char kNotKept[] = "The import's progress cannot be kept beside the task file: the import stops";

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

    // A run again the same day rejects into the next file; an empty one
    // (left by a run cut off before its first line) is taken again.
    std::ofstream(tmp_.file("db/DEMO/IMP03061.REJ"), std::ios::binary);
    input("XIMP1.TXT", dos_lines({"R,9101,,XE,Again", "E"}));
    ASSERT_EQ(taskrun("XIMPORT").exit_code, 0);
    EXPECT_EQ(reject_file('1'), dos_lines({"R,9101,,XE,Again", "E"}));
    EXPECT_EQ(reject_file('2'), "(none)");
}

// Another station importing the same day holds its reject file, empty as
// yet: this run rejects into the next name and leaves that file alone.
TEST_F(ImportSteps, ARejectFileAnotherStationWritesIsLeftToIt) {
    input("XIMP1.TXT", dos_lines({"R,99165,\"Open,XE,Open", "E"}));
    const int other = ::open(tmp_.file("db/DEMO/IMP03060.REJ").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(dos::try_lock_region(other, int64_t{1} << 40, 1), 0);
    RunResult r = taskrun("XIMPORT");
    ::close(other);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(reject_file('0'), "");
    EXPECT_EQ(reject_file('1'), dos_lines({"R,99165,\"Open,XE,Open", "E"}));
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

// A pattern takes every matching file in name order, each with its own
// counters and reject file (the second of the day numbered 1); mode 3
// with update_all updates every contact that matches, once each.
TEST_F(ImportSteps, WildcardFilesInNameOrderAndEveryMatchUpdated) {
    build(R"(
contacts:
  - {number: "99181", first: Ann, last: Same, state: XE, owner: "ANN ", fields: {Budget: "1"}}
  - {number: "99182", first: Bea, last: Same, state: XE, owner: "ANN ", fields: {Budget: "2"}}
  - {number: "99183", first: Cid, last: Same, state: XE, owner: "ANN ", fields: {Budget: "3"}}
imports:
  - code: XIMP
    mode: 3
    update_all: true
    file: "IN\\X*.TXT"
    format: ACD
    tags: {record: R, end: E}
    fields:
      - {field: Last Name, column: 1, match: P, action: Y}
      - {field: Budget, column: 2, action: "+"}
)");
    input("xb.txt", dos_lines({"R,Same,100", "R,Nobody,1", "E"}));
    input("XA.TXT", dos_lines({"R,same,10", "E"}));
    input("XC.ACD", dos_lines({"R,Same,1000", "E"}));
    RunResult r = taskrun("XIMPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    // XA first: three updated; then xb: three updated, one refused.
    EXPECT_NE(r.err.find("Records read    : 1\nRecords added   : 0\nRecords updated : 3\nRecords refused : 0\n"
                         "Press any key to continue\nRunning import XIMP  \nRecords read    : 2\nRecords added   : 0\n"
                         "Records updated : 3\nRecords refused : 1"),
              std::string::npos)
        << r.err;
    for (const char* n : {"99181", "99182", "99183"}) {
        const ContactRecord c = contact(n);
        EXPECT_EQ(std::string(c.imported_date, 8), "19950306") << n;
    }
    EXPECT_EQ(reject_file('0'), dos_lines({"R,Nobody,1", "E"}));
    EXPECT_EQ(reject_file('1'), "(none)");
}

// A contact another station holds is refused: its line and its activity
// go to the reject file, no activity is written.
TEST_F(ImportSteps, AContactHeldAtAnotherStationIsRefusedWithItsActivities) {
    input("XIMP1.TXT", dos_lines({"R,9102,,XE,Brook,Bob,1", "A,03011995,CAL,,,,,,", "R,99190,,XE,Free,Fay,1", "E"}));
    SecondStation other(tmp_.file("db"), "DEMO\\P1.DAT", "      9102");
    ASSERT_TRUE(other.holding());
    RunResult r = taskrun("XIMPORT", {"/N"});
    ASSERT_TRUE(other.release());
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(read_stored_activities(tmp_.file("db/DEMO"), "9102").empty());
    EXPECT_EQ(std::string(contact("99190").last_name, 4), "Free");
    EXPECT_EQ(reject_file(), dos_lines({"R,9102,,XE,Brook,Bob,1", "A,03011995,CAL,,,,,,", "E"}));
}

// The file an export writes is read back unchanged: a round trip keeps
// quotes and commas in names; the csv module's quoting reads the same.
TEST_F(ImportSteps, AnExportedFileAndACsvFileReadBack) {
    build(R"(
contacts:
  - {number: "99195", first: Ada, last: 'O"Hara, Jr', state: XQ, owner: "ANN ", name: 'Hale "Q" Tools, Inc'}
exports:
  - code: XOUT
    format: ACD
    file: IN\\XIMP1.TXT
    fields: [21, 22, 27, 35]
    tags: {record: R, end: E}
imports:
  - code: XIMP
    mode: 1
    file: "IN\\XIMP*.TXT"
    format: ACD
    tags: {record: R, end: E}
    fields:
      - {field: 21, column: 1, action: Y}
      - {field: 22, column: 2, action: Y}
      - {field: 27, column: 3, action: Y}
      - {field: Last Name, column: 4, action: Y}
task_lists:
  - name: XOUT
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "XQ"}]
    steps:
      - {type: EXPORT, code: XOUT}
)");
    RunResult r = taskrun("XOUT");
    ASSERT_EQ(r.exit_code, 0);
    const std::string exported = read_file(tmp_.file("db/IN/XIMP1.TXT"));
    ASSERT_NE(exported.find("O\"\"Hara, Jr"), std::string::npos) << exported << r.err;
    // The file read back by mode 1 under another number: the same fields.
    std::string again = exported;
    again.replace(again.find("99195"), 5, "99196");
    input("XIMP1.TXT", again);
    r = taskrun("XIMPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const ContactRecord a = contact("99195"), b = contact("99196");
    EXPECT_EQ(std::string(b.last_name, sizeof b.last_name), std::string(a.last_name, sizeof a.last_name));
    EXPECT_EQ(std::string(b.address_block.company_name, 30), std::string(a.address_block.company_name, 30));
    // The same line as Python's csv module writes it (quotes doubled, only where needed).
    const std::string script = "import csv,sys\nw=csv.writer(sys.stdout,lineterminator='\\r\\n')\n"
                               "w.writerow(['R','99197','Hale \"Q\" Tools, Inc','XQ','O\"Hara, Jr'])\n"
                               "w.writerow(['E'])\n";
    std::ofstream(tmp_.file("w.py")) << script;
    ASSERT_EQ(std::system(("python3 " + tmp_.file("w.py") + " > " + tmp_.file("db/IN/XIMP1.TXT")).c_str()), 0);
    ASSERT_EQ(taskrun("XIMPORT").exit_code, 0);
    const ContactRecord c = contact("99197");
    EXPECT_EQ(std::string(c.last_name, sizeof c.last_name), std::string(a.last_name, sizeof a.last_name));
    EXPECT_EQ(std::string(c.address_block.company_name, 30), std::string(a.address_block.company_name, 30));
}

// The company import: a found company whose address changes takes its
// contacts that use the company's address along; a contact with its own
// address keeps it. A new company is added; code lines land in P3.DAT.
TEST_F(ImportSteps, ACompanyImportMovesTheContactsThatUseItsAddress) {
    build(R"(
companies:
  - {number: "99301", name: Acme Inc, city: Exton, state: XE, zip: "09001", owner: "ANN "}
contacts:
  - {number: "99311", company: "99301", name: Acme Inc, first: Uma, last: Uses, city: Exton, state: XE, zip: "09001",
     owner: "ANN ", use_company_address: Y}
  - {number: "99312", company: "99301", name: Acme Inc, first: Oto, last: Own, city: Elm, state: XE, zip: "09001",
     owner: "ANN ", use_company_address: N}
imports:
  - code: XCOMP
    company: true
    mode: 4
    file: "IN\\XCOMP.TXT"
    format: ACD
    tags: {record: R, end: E, activity: A}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: 22, column: 2, action: R}
      - {field: 26, column: 3, action: Y}
task_lists:
  - name: XCOMPIMP
    company: true
    selection: A
    steps:
      - {type: IMPORT, code: XCOMP}
  - name: XDESKIMP
    company: true
    unattended: true
    selection: A
    steps:
      - {type: IMPORT, code: XCOMP}
)");
    input("XCOMP.TXT", dos_lines({"R,99301,,Lyme", "A,03011995,CAL,,,,,,", "R,99302,New Co,Kent", "E"}));
    RunResult r = taskrun("XCOMPIMP", {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    CompanyRecord acme{}, added{};
    ASSERT_TRUE(read_stored_company(tmp_.file("db/DEMO"), "99301", &acme));
    EXPECT_EQ(std::string(acme.address_block.city, 4), "Lyme");
    EXPECT_EQ(std::string(acme.address_block.company_name, 8), "Acme Inc");
    ASSERT_TRUE(read_stored_company(tmp_.file("db/DEMO"), "99302", &added));
    EXPECT_EQ(std::string(added.address_block.company_name, 6), "New Co");
    EXPECT_EQ(std::string(added.imported_date, 8), "19950306");
    EXPECT_EQ(std::string(contact("99311").address_block.city, 4), "Lyme");
    EXPECT_EQ(std::string(contact("99312").address_block.city, 3), "Elm");
    // An activity line is an unknown tag in a company file.
    EXPECT_NE(r.err.find("unknown tag"), std::string::npos) << r.err;

    // The desk's runner carries the same import.
    input("XCOMP.TXT", dos_lines({"R,99301,,Troy", "E"}));
    ASSERT_TRUE(write_desk_comm_file(tmp_.file("db"), "XDESKIMP"));
    RunRequest d;
    d.program = "compdesk";
    d.args = {"XDESKIMP.CMM"};
    d.directory = tmp_.file("db");
    d.env = {{"PELLMARK_DRIVE_C", tmp_.file("db")}};
    d.faketime = kToday;
    RunResult desk = run_program(d);
    ASSERT_EQ(desk.exit_code, 0) << desk.describe();
    EXPECT_EQ(std::string(contact("99311").address_block.city, 4), "Troy");
}

// The demo's own imports: the trade-show leads (one updated, two added
// with new numbers and their company, one refused) and the company
// addresses that move the contacts using them.
TEST_F(ImportSteps, TheDemoImportsItsLeadsAndCompanyAddresses) {
    RunRequest req;
    req.program = "taskrun";
    req.args = ann_runs("IMPLEADS");
    req.directory = tmp_.file("db");
    req.faketime = kToday;
    RunResult r = run_program(req);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("Records read    : 4\nRecords added   : 2\nRecords updated : 1\nRecords refused : 1"),
              std::string::npos)
        << r.err;
    const std::vector<ActivityRecord> okafor = read_stored_activities(tmp_.file("db/DEMO"), "1");
    ASSERT_FALSE(okafor.empty());
    EXPECT_EQ(std::string(okafor.back().activity_date, 8), "19950302");
    EXPECT_EQ(note_line(okafor.back(), 0), "Met at the trade show; wants the spring catalogue.");
    EXPECT_EQ(read_file(tmp_.file("db/DEMO/IMP03060.REJ")),
              dos_lines({"CON,\"\",\"Ward Boats,Bath,ME,Ward,Tess,,0", "ACT,\"03021995\",\"SHW\",\"\",\"\",0,\"JDS\",\"\",\"\"",
                         "END"}));
    req.args = ann_runs("IMPCOMP", {"/C"});
    r = run_program(req);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(std::string(contact("1").address_block.city, 14), "South Portland");
}

// A fixed-field file: its description lines give the code lines their
// field (an account rep keeps its other columns), activities carry the
// contact's company, and a line over 3070 characters ends the file with
// the rest of it kept in the reject file.
TEST_F(ImportSteps, AFixedFieldFileWithCodesActivitiesAndALineTooLong) {
    build(R"(
imports:
  - code: XFIX
    mode: 4
    file: "IN\\XFIX.TXT"
    format: FFF
    take_codes: true
    take_activities: true
    tags: {description: D, code: C, record: R, activity: A, end: E}
    fields:
      - {field: 21, start: 1, width: 10, match: P, action: Y}
      - {field: Account Rep, start: 11, width: 3, action: Y}
      - {field: Last Name, start: 14, width: 20, action: Y}
task_lists:
  - name: XFIX
    selection: A
    steps:
      - {type: IMPORT, code: XFIX}
)");
    const std::string too_long(3071, 'x');
    input("XFIX.TXT", dos_lines({
                          "DRecord Number  A100    1",
                          "DAccount Rep    A 30R  11",
                          "CRJDS      Jane D. Smith",
                          "R         1JDSOkafor",
                          "A03021995SHW03161995CAL           12.50JDS           ",
                          "R     99401JDSLate",
                          "R" + too_long,
                          "R     99402JDSNever",
                          "E",
                      }));
    RunResult r = taskrun("XFIX");
    EXPECT_NE(r.err.find("longer than 3070"), std::string::npos) << r.err;
    ContactRecord c{};
    EXPECT_TRUE(read_stored_contact(tmp_.file("db/DEMO"), "99401", &c));
    EXPECT_FALSE(read_stored_contact(tmp_.file("db/DEMO"), "99402", &c));
    const ContactRecord okafor = contact("1");
    const std::vector<ActivityRecord> acts = read_stored_activities(tmp_.file("db/DEMO"), "1");
    ASSERT_FALSE(acts.empty());
    const ActivityRecord& shown = acts.back();
    EXPECT_EQ(std::string(shown.activity_code, 3), "SHW");
    EXPECT_EQ(std::string(shown.follow_up_date, 8), "19950316");
    EXPECT_EQ(std::string(shown.company_number, 10), std::string(okafor.company_number, 10));
    EXPECT_EQ(reject_file(), dos_lines({"R" + too_long, "R     99402JDSNever", "E", "E"}));
    // The rep's description and name change; the rest of its record stays.
    const int codes = open_stored_file(tmp_.file("db/DEMO/P3.DAT"));
    RepRecord rep{};
    ASSERT_EQ(read_record(codes, "2JDS", &rep, sizeof rep), 0);
    close_all_files();
    EXPECT_EQ(std::string(rep.description, 13), "Jane D. Smith");
    EXPECT_EQ(std::string(rep.name, 13), "Jane D. Smith");
    EXPECT_FALSE(field_is_blank(rep.phone, sizeof rep.phone));
}

// A step whose import is not defined tells so and fails.
TEST_F(ImportSteps, AnImportThatIsNotDefinedFailsWithAMessage) {
    build(R"(
task_lists:
  - name: XNONE
    selection: A
    steps:
      - {type: IMPORT, code: NOSUCH}
)");
    RunResult r = taskrun("XNONE");
    EXPECT_NE(r.err.find("The import NOSUCH is not defined"), std::string::npos) << r.err;
    EXPECT_EQ(r.exit_code, 7) << r.describe();
}

}  // namespace

// A tagged file that ends without its end tag goes on on the next
// diskette, under the name typed at the prompt; a line cut by the end of
// the first volume is read whole. A name that does not open is typed
// again.
TEST_F(ImportSteps, ADisketteSetGoesOnOnTheNextVolumeUnderATypedName) {
    build(R"(
imports:
  - code: XIMP
    mode: 4
    drive: A
    file: "VOLA.ACD"
    format: ACD
    tags: {record: R, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: Last Name, column: 4, action: Y}
task_lists:
  - name: XDISK
    selection: A
    no_sort_file: true
    steps:
      - {type: IMPORT, code: XIMP}
)");
    std::filesystem::create_directories(tmp_.file("disk"));
    std::ofstream(tmp_.file("disk/VOLA.ACD"), std::ios::binary) << "R,99201,,XE,One\r\nR,992";
    std::ofstream(tmp_.file("disk/VOLB.ACD"), std::ios::binary) << "02,,XE,Two\r\nE\r\n";
    // Volume 1; a waiting key at the first line and its question; volume
    // 2, a name that is not there, its message, volume 2 again and the
    // name typed again; the question at the second line; the closing
    // message.
    RunResult r = taskrun_with_disk(
        "XDISK", "Enter  Enter Enter  Enter \"A:VOLX.ACD\" Enter Enter  Enter \"A:VOLB.ACD\" Enter  Enter Enter  Enter");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(std::string(contact("99201").last_name, 3), "One");
    EXPECT_EQ(std::string(contact("99202").last_name, 3), "Two");
    auto shown = [&](const char* text) {
        for (const ScreenDump& d : r.screens)
            if (d.contains(text)) return true;
        return false;
    };
    EXPECT_TRUE(shown("Insert volume 2 in drive A"));
    EXPECT_TRUE(shown("Name of the import file:"));
    EXPECT_TRUE(shown("The file A:VOLX.ACD cannot be opened"));
    EXPECT_EQ(reject_file(), "(none)");
}

// A run cut off inside a file before any of its records was written (here
// at the next volume's prompt, with no key left) comes back to that file
// and its reject file: the lines it had rejected stand there once.
TEST_F(ImportSteps, ARunCutOffBeforeAFilesFirstRecordRejectsIntoTheSameFile) {
    build(R"(
imports:
  - code: XIMP
    mode: 4
    drive: A
    file: "CUT.ACD"
    format: ACD
    tags: {record: R, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: Last Name, column: 4, action: Y}
task_lists:
  - name: XDISK
    selection: A
    no_sort_file: true
    unattended: true
    steps:
      - {type: IMPORT, code: XIMP}
)");
    std::filesystem::create_directories(tmp_.file("disk"));
    const std::string open_quote = "R,99211,\"Open,XE,Open\r\n";
    const std::string tag_alone = "R\r\n";
    std::ofstream(tmp_.file("disk/CUT.ACD"), std::ios::binary) << open_quote << tag_alone;
    RunResult cut = taskrun_with_disk("XDISK", "Enter");
    ASSERT_EQ(cut.exit_code, 66) << cut.describe();
    EXPECT_EQ(reject_file(), open_quote);

    std::ofstream(tmp_.file("disk/CUT.ACD"), std::ios::binary | std::ios::app) << "R,99212,,XE,Good\r\nE\r\n";
    RunResult again = taskrun_with_disk("XDISK", "Enter");
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_EQ(std::string(contact("99212").last_name, 4), "Good");
    EXPECT_EQ(reject_file(), open_quote + tag_alone + "E\r\n");
    EXPECT_EQ(reject_file('1'), "(none)");
}

// Where the import keeps its progress cannot be written (there are
// directories of those names): the step stops with a message, takes back
// what it had not noted and counts nothing of it, and fails the run.
TEST_F(ImportSteps, AnImportWhoseProgressCannotBeKeptStopsAndSaysSo) {
    input("XIMP1.TXT", dos_lines({"R,99301,,XE,Kept,Ann,1", "R,99302,,XE,Kept,Bea,1", "E"}));
    ASSERT_TRUE(block_kept_state());
    RunResult r = taskrun("XIMPORT");
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_NE(r.err.find(kNotKept), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Records read    : 0\nRecords added   : 0\n"), std::string::npos) << r.err;
    ContactRecord c{};
    EXPECT_FALSE(read_stored_contact(tmp_.file("db/DEMO"), "99301", &c));
}

// The same at a message that waits for its key, on a terminal: the group
// ends there and cannot be kept, and nothing the file goes on with reaches
// the files, not even the activity of the contact that was taken back.
TEST_F(ImportSteps, AfterAGroupThatCouldNotEndNothingMoreIsWritten) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    input("XIMP1.TXT", dos_lines({"R,99301,,XE,Kept,Ann,1", "A,03011995,CAL,,,,,,", "X,unknown",
                                  "A,03021995,CAL,,,,,,", "R,99302,,XE,Kept,Bea,1", "E"}));
    ASSERT_TRUE(block_kept_state());
    TmuxSession run("cd " + shell_quote(tmp_.file("db")) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=xterm " +
                    "PELLMARK_DRIVE_C=" + shell_quote(tmp_.file("db")) + " " + shell_quote(program_path("taskrun")) +
                    " 'UI ANN' 'PW DEMO' 'DB DEMO' 'OP XIMPORT'; echo $? > " + shell_quote(tmp_.file("status")));
    ASSERT_TRUE(run.wait_for_screen(kNotKept)) << run.capture();
    run.send("Enter");
    ASSERT_TRUE(run.wait_for_screen("This line has an unknown tag")) << run.capture();
    run.send("Enter");
    ASSERT_TRUE(run.wait_for_screen("Press any key to continue")) << run.capture();
    run.send("Enter");
    ASSERT_TRUE(run.wait_for_screen("R: stop and run this step again later")) << run.capture();
    run.send("S");
    // The status from the shell: the pane's own may be gone when its output
    // ends before the program does.
    ASSERT_EQ(run.wait_for_exit(), 0) << run.capture();
    EXPECT_EQ(read_file(tmp_.file("status")), "7\n") << run.capture();
    ContactRecord c{};
    EXPECT_FALSE(read_stored_contact(tmp_.file("db/DEMO"), "99301", &c));
    EXPECT_TRUE(read_stored_activities(tmp_.file("db/DEMO"), "99301").empty());
}

namespace {

// On a real terminal (tmux): an import that stops at a question in the
// middle of a file has written every line before it where other stations
// see it, and holds none of their records meanwhile; the lines after it
// follow once the question is answered.
TEST_F(ImportSteps, AQuestionMidFileLeavesTheLinesBeforeItWrittenAndNothingHeld) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500) lines.push_back("Q,an unknown tag");
        lines.push_back("R," + std::to_string(95001 + i) + ",,XE,Last" + std::to_string(i) + ",First,1");
    }
    lines.push_back("E");
    input("XIMP1.TXT", dos_lines(lines));
    const std::string db = tmp_.file("db");
    std::string command = "cd " + shell_quote(db) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN PELLMARK_DRIVE_C=" +
                          shell_quote(db) + " TERM=xterm LC_ALL=C.UTF-8 " + shell_quote(program_path("taskrun"));
    for (const std::string& a : ann_runs("XIMPORT")) command += " " + shell_quote(a);
    TmuxSession run(command);
    ASSERT_TRUE(run.wait_for_screen("unknown tag")) << run.capture();
    // Seen by another station once the import waits for the answer (the
    // question is drawn just before): every line before the question.
    int imported = 0;
    for (int tries = 0; tries < 200 && imported != 1500; ++tries) {
        if (tries > 0) usleep(50 * 1000);
        imported = 0;
        for (const std::string& r : read_stored_records(db + "/DEMO/P1.DAT"))
            if (r.size() > 12 && std::atoi(r.substr(2, 10).c_str()) >= 95001) ++imported;
    }
    EXPECT_EQ(imported, 1500);
    // Nothing held: another station takes a record the import wrote and
    // writes the file.
    {
        close_all_files();
        init_file_table(2);
        int h = 0;
        ASSERT_EQ(open_file(&h, (db + "/DEMO/P1.DAT").c_str(), kModeNormal), 0);
        const std::string key = stored_record_number("95001");
        EXPECT_EQ(lock_name(h, key.c_str()), 0);
        EXPECT_EQ(unlock_name(h, key.c_str()), 0);
        close_all_files();
    }
    run.send("Enter");
    ASSERT_TRUE(run.wait_for_screen("Records added   :   3000")) << run.capture();
    ASSERT_TRUE(run.wait_for_screen("Press any key to continue")) << run.capture();
    run.send("Enter");
    ASSERT_EQ(run.wait_for_exit(), 0) << run.capture();
    ContactRecord last{};
    EXPECT_TRUE(read_stored_contact(db + "/DEMO", "98000", &last));
}

}  // namespace
