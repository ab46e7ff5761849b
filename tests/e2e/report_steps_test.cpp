// taskrun's REPORT and CONTACTS steps end to end on the demo database with
// a few records and reports of the test's own: contact and company lists
// printing to a printer port and to files compared byte for byte, the
// CONTACTS listing of two companies, a run killed in the middle of a long
// report and resumed, a printer that fails its writes, a full disk, and an
// unattended run that needs an answer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/stalled_pipe.h"
#include "tests/support/temp_dir.h"

namespace {

// Records in the state ZZ beside the demo's own; a printer whose opening
// string marks where each run's output begins. The lists that are given
// keys walk the contact file from 9001 on without a selection, whose walk
// would take a key as a question.
const char* kFixture = R"(
printers:
  - {code: TEST, description: "Test printer", type: " ", strings: {0: "\f", 1: "\r\n", 5: "[open]\r\n"}}
companies:
  - {number: "901", name: Lockhart Supply, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "902", name: Norris Paper, city: Testville, state: ZZ, owner: "ANN "}
contacts:
  - number: "9001"
    company: "901"
    prefix: Ms.
    first: Ada
    last: Ames
    title: Buyer
    phone: "5550001000"
    city: Testville
    state: ZZ
    owner: "ANN "
    activities:
      - {date: "19940301", code: CAL, rep: ANN, notes: ["Asked for prices"]}
      - {date: "19950301", code: CAL, rep: ANN}
  - {number: "9002", company: "901", first: Bob, last: Brook, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "9003", company: "902", first: Cy, last: Cole, city: Testville, state: ZZ, owner: "ANN "}
reports:
  - code: ZZLIST
    form: PLAIN
    layout: |
      [HEADER]
      Contacts in ZZ
      [CONTACT]
      [21]        [35]
      [TOTAL]
      Contacts: [3]
      [END]
  - code: ZZCOMP
    company: true
    form: PLAIN
    layout: |
      [COMPANY]
      [21]        [22]
      [TOTAL]
      Companies: [3]
      [END]
  - code: MASTER
    company: true
    form: PLAIN
    layout: |
      [HEADER]
      Contacts by company
      [COMPANY]
      [22]
      [END]
task_lists:
  - name: ZZREPORT
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: "1", printer: TEST}}
      - {type: REPORT, code: ZZLIST, output: {device: F, printer: TEST, file: ZZLIST.TXT}}
  - name: ZZCOMPANY
    company: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - {type: REPORT, code: ZZCOMP, output: {device: F, printer: TEST, file: ZZCOMP.TXT}}
      - {type: CONTACTS, output: {device: F, printer: TEST, file: ZZCONT.TXT,
         listing: {from: "19940101", to: "19941231"}}}
  - name: ZZDESK
    company: true
    unattended: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - {type: REPORT, code: ZZCOMP, output: {device: F, printer: TEST, file: DESKCOMP.TXT}}
      - {type: CONTACTS, output: {device: F, printer: TEST, file: DESKCONT.TXT,
         listing: {from: "19940101", to: "19941231"}}}
  - name: ZZPORT
    selection: A
    no_sort_file: true
    start: {test: 5, key: 0, value: "      9001"}
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: "1", printer: TEST}}
  - name: ZZFULL
    selection: A
    no_sort_file: true
    start: {test: 5, key: 0, value: "      9001"}
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: F, printer: TEST, file: /dev/full}}
  - name: ZZASK
    selection: A
    no_sort_file: true
    start: {test: 5, key: 0, value: "      9001"}
    steps:
      - {type: REPORT, code: ZZLIST, output: {device: " "}}
)";

class ReportSteps : public ::testing::Test {
protected:
    void SetUp() override { build(""); }
    void build(const std::string& extra) { ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kFixture, extra})); }
    RunResult taskrun(const std::string& list, std::vector<std::pair<std::string, std::string>> env = {},
                      std::optional<std::string> keys = std::nullopt, std::vector<std::string> extra = {},
                      int timeout = 60) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, extra);
        r.directory = tmp_.file("db");
        r.env = std::move(env);
        r.keys = std::move(keys);
        r.timeout_seconds = timeout;
        return run_program(r);
    }
    std::string file(const std::string& name) const { return read_file(tmp_.file("db/" + name)); }

    TempDir tmp_{true};
};

const char kContactList[] =
    "[open]\r\nContacts in ZZ\r\n      9001  Ames\r\n      9002  Brook\r\n      9003  Cole\r\nContacts:       3\r\n\f";

// Unattended (no terminal, no key script): both steps run to their end,
// the port and the file get the same bytes.
TEST_F(ReportSteps, AContactListPrintsToAPortAndToAFile) {
    RunResult r = taskrun("ZZREPORT", {{"PELLMARK_LPT1", tmp_.file("db/PORT1.TXT")}});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.err.find("not available"), std::string::npos) << r.err;
    EXPECT_EQ(file("PORT1.TXT"), kContactList);
    EXPECT_EQ(file("ZZLIST.TXT"), kContactList);
}

TEST_F(ReportSteps, ACompanyListPrintsItsReportAndTheContactsListing) {
    RunResult r = taskrun("ZZCOMPANY", {}, std::nullopt, {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(file("ZZCOMP.TXT"),
              "[open]\r\n       901  Lockhart Supply\r\n       902  Norris Paper\r\nCompanies:       2\r\n\f");
    const std::string listing = file("ZZCONT.TXT");
    auto pad = [](std::string text, size_t width) {
        text.resize(width, ' ');
        return text;
    };
    auto line = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\r\n";
    };
    // A contact's line: its name (50 characters, its first 35 shown), phone and title.
    auto contact = [&](const std::string& name, const std::string& phone, const std::string& title) {
        return line(" " + pad(name, 35) + " " + phone + " " + title);
    };
    const std::string no_date = "  /  /    ";
    const std::string expected =
        "[open]\r\nContacts by company\r\nLockhart Supply\r\n" + contact("Ms. Ada Ames", "(555) 000-1000", "Buyer") +
        contact(" Bob Brook", "(   )    -    ", "") + line(std::string(78, '-')) +
        line("  Contact Name: " + pad("Ms. Ada Ames", 20) + " Phone: (555) 000-1000") +
        line("      Activity: 03/01/1994 Code: CAL " + pad("Phone call", 18) + " Amount:          0.00") +
        line("  Follow-up On: " + no_date + " Code:     " + std::string(20, ' ') + "  Rep: ANN Ann Marsh") +
        line("  Completed On: " + no_date + std::string(23, ' ') + " Completed By:") + "Asked for prices\r\n\r\n" +
        "Norris Paper\r\n" + contact(" Cy Cole", "(   )    -    ", "") + "\f";
    EXPECT_EQ(listing, expected);
}

// compdesk runs the same company steps from its own table: an unattended
// list prints what taskrun's company list prints.
TEST_F(ReportSteps, TheDeskRunsTheCompanyReportAndTheListingToo) {
    ASSERT_EQ(taskrun("ZZCOMPANY", {}, std::nullopt, {"/C"}).exit_code, 0);
    ASSERT_TRUE(write_desk_comm_file(tmp_.file("db"), "ZZDESK"));
    RunRequest r;
    r.program = "compdesk";
    r.args = {"ZZDESK.CMM"};
    r.directory = tmp_.file("db");
    RunResult desk = run_program(r);
    ASSERT_EQ(desk.exit_code, 0) << desk.describe();
    EXPECT_EQ(file("DESKCOMP.TXT"), file("ZZCOMP.TXT"));
    EXPECT_EQ(file("DESKCONT.TXT"), file("ZZCONT.TXT"));
}

// Thirty screens' worth of contacts to LPT1, a pipe the test stops reading
// in the middle: taskrun blocks and is killed. The resumed run prints the
// rest: over the two runs no contact is missing, and none is printed twice
// in the resumed part.
TEST_F(ReportSteps, AKilledReportResumesAtItsStepAndResumeKey) {
    constexpr int kContacts = 600;
    std::string extra = "contacts:\n";
    for (int i = 1; i <= kContacts; ++i)
        extra += "  - {number: \"" + std::to_string(20000 + i) + "\", last: Kay" + std::to_string(i) +
                 ", city: Killington, state: KK, owner: \"ANN \"}\n";
    // Lines long enough that the pipe fills well before the end.
    extra += R"(reports:
  - code: ZZLONG
    form: PLAIN
    layout: |
      [CONTACT]
      C [35]
      ====================================================================
      [END]
task_lists:
  - name: ZZKILL
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "KK"}]
    steps:
      - {type: DOS, command: "DEL NOTHING.TMP"}
      - {type: REPORT, code: ZZLONG, output: {device: "1", printer: TEST}}
)";
    build(extra);
    const std::string fifo = tmp_.file("db/LPT1.PIPE");
    StalledPipe port(fifo, "C Kay250\r\n");
    ASSERT_TRUE(port.made());
    RunResult killed = taskrun("ZZKILL", {{"PELLMARK_LPT1", fifo}}, std::nullopt, {}, 6);
    const std::string first = port.finish();
    ASSERT_TRUE(killed.timed_out) << killed.describe();

    RunResult resumed = taskrun("ZZKILL", {{"PELLMARK_LPT1", tmp_.file("db/SECOND.TXT")}});
    ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
    const std::string second = file("SECOND.TXT");
    std::map<int, int> in_first, in_second;
    const std::regex line("C Kay([0-9]+)\r\n");
    auto count = [&](const std::string& text, std::map<int, int>& counts) {
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            ++counts[std::stoi((*it)[1])];
    };
    count(first, in_first);
    count(second, in_second);
    ASSERT_FALSE(in_first.empty());
    ASSERT_FALSE(in_second.empty());
    // The resumed run started at its step: the report, not the DOS step
    // before it, and not at the first contact.
    EXPECT_GT(in_second.begin()->first, 1);
    for (const auto& [number, count] : in_second) EXPECT_EQ(count, 1) << number;
    for (int i = 1; i <= kContacts; ++i) EXPECT_TRUE(in_first.count(i) || in_second.count(i)) << "Kay" << i;
    // It went on from the contact after the last one done, or a little
    // before it: never from past a contact the first run did not print.
    EXPECT_LE(in_second.begin()->first, in_first.rbegin()->first + 1);
}

// A printer whose writes fail asks its question: any key tries again, Esc
// gives up; the step then counts as interrupted (message 224), not done.
TEST_F(ReportSteps, APrinterThatFailsItsWritesAsksUntilEsc) {
    RunResult r = taskrun("ZZPORT", {{"PELLMARK_LPT1", "/dev/full"}}, "\"x\" Esc \"S\"");
    ASSERT_EQ(r.exit_code, 7) << r.describe();   // a step that could not run
    int asked = 0;
    for (const ScreenDump& s : r.screens)
        if (s.contains("Printer I/O error")) ++asked;
    EXPECT_EQ(asked, 2) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "R: stop and run this step again later")) << r.describe();
}

// A full disk: message 499, and the step is not counted done.
TEST_F(ReportSteps, AFullDiskStopsTheReportAsInterrupted) {
    RunResult r = taskrun("ZZFULL", {}, "Enter \"S\"");
    ASSERT_EQ(r.exit_code, 7) << r.describe();   // a step that could not run
    EXPECT_TRUE(any_screen_shows(r, "The disk is full")) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "R: stop and run this step again later")) << r.describe();
}

// Without a terminal and a key script a report that must ask for its
// output ends the run with 66, as every question does.
TEST_F(ReportSteps, AnUnattendedRunThatNeedsAnAnswerEndsWith66) {
    RunResult r = taskrun("ZZASK");
    EXPECT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_NE(r.err.find("key script ended"), std::string::npos) << r.err;
}

}  // namespace
