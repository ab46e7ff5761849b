// taskrun run unattended (no terminal, no key script), as from cron: what
// it writes to standard error while a list selects and prints, and a list
// whose selection chooses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Three contacts in ZZ and a report over them; the empty lists look for
// a state no contact is in.
const char* kFixture = R"(
printers:
  - {code: TEST, description: "Test printer", type: " ", strings: {1: "\r\n", 5: "[open]\r\n", 23: "[close]"}}
contacts:
  - {number: "9001", first: Ada, last: Ames, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9002", first: Bob, last: Brook, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9003", first: Cy, last: Cole, city: Testville, state: ZZ, owner: "ANN "}
companies:
  - {number: "901", name: Lockhart Supply, city: Testville, state: ZZ, owner: "ANN "}
reports:
  - code: ZZLIST
    title: Contacts in ZZ
    form: PLAIN
    layout: |
      [CONTACT]
      [21]        [35]
      [END]
  - code: ZZCOMP
    company: true
    form: PLAIN
    layout: |
      [COMPANY]
      [22]
      [END]
task_lists:
  - name: ZZREPORT
    description: The ZZ contacts
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: F, printer: TEST, file: ZZLIST.TXT}}
  - name: ZZNONE
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "QQ"}]
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: F, printer: TEST, file: WEEKLY.TXT}}
      - {type: REPORT, code: ZZLIST, output: {device: F, printer: TEST, file: "LOG.TXT>>"}}
      - {type: REPORT, code: ZZLIST, output: {device: "1", printer: TEST}}
  - name: ZZCONONE
    company: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "QQ"}]
    steps:
      - {type: REPORT, code: ZZCOMP, output: {device: F, printer: TEST, file: COMPS.TXT}}
      - {type: CONTACTS, output: {device: F, printer: TEST, file: CONTS.TXT, listing: {from: "19930101", to: "19941231"}}}
)";

class UnattendedRuns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kFixture})); }
    RunResult taskrun(const std::string& list, std::vector<std::string> extra = {}) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, extra);
        r.directory = tmp_.file("db");
        r.env = {{"PELLMARK_LPT1", tmp_.file("db/PORT1.TXT")}};
        return run_program(r);
    }
    std::string file(const std::string& name) const { return read_file(tmp_.file("db/" + name)); }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
    TempDir tmp_{true};
};

// Each progress line once, with its figures; no label stands alone.
TEST_F(UnattendedRuns, ProgressLinesComeOnceWithTheirFigures) {
    const RunResult r = taskrun("ZZREPORT");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::vector<std::string> err = lines(r.err);
    for (const char* wanted : {"Running Task List: ZZREPORT   The ZZ contacts", "Printing report ZZLIST Contacts in ZZ"})
        EXPECT_EQ(std::count(err.begin(), err.end(), wanted), 1) << wanted << "\n" << r.err;
    // The demo's own contacts are read too: how many is the demo's business.
    EXPECT_EQ(std::count_if(err.begin(), err.end(),
                            [](const std::string& l) { return std::regex_match(l, std::regex("Contacts read: [0-9]+")); }),
              1) << r.err;
    EXPECT_EQ(std::count(err.begin(), err.end(), "Contacts selected: 3"), 1) << r.err;
    for (const std::string& l : err) {
        EXPECT_FALSE(!l.empty() && l.back() == ':') << "a label without its figures: " << l;
        EXPECT_NE(l, "Printing report");
    }
}

// Nothing selected: said on standard error, still exit 0; last week's
// file is replaced by an empty report, an appending file and a printer
// port are left alone. A company list does the same, its CONTACTS
// listing's file included.
TEST_F(UnattendedRuns, ANothingSelectedListSaysSoAndEmptiesItsReportFile) {
    write_file(tmp_.file("db/WEEKLY.TXT"), "last week's report\r\n");
    write_file(tmp_.file("db/LOG.TXT"), "kept\r\n");
    write_file(tmp_.file("db/COMPS.TXT"), "last week's companies\r\n");
    write_file(tmp_.file("db/CONTS.TXT"), "last week's listing\r\n");
    const RunResult r = taskrun("ZZNONE");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("Contacts selected: 0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Task list ZZNONE selected no record: its steps are not run\n"), std::string::npos) << r.err;
    EXPECT_EQ(file("WEEKLY.TXT"), "");
    EXPECT_EQ(file("LOG.TXT"), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/PORT1.TXT")));

    const RunResult companies = taskrun("ZZCONONE", {"/C"});
    ASSERT_EQ(companies.exit_code, 0) << companies.describe();
    EXPECT_NE(companies.err.find("Task list ZZCONONE selected no record"), std::string::npos) << companies.err;
    EXPECT_EQ(file("COMPS.TXT"), "");
    EXPECT_EQ(file("CONTS.TXT"), "");
}

}  // namespace
