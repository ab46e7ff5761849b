// compdesk's desk task runner end to end: company task lists of the test's
// own on the demo, run through compdesk with key scripts; the PAUSE step's
// answers, the question after an interrupted step, the restart record and
// the sort file after R, the resume question, the unattended resume, the
// chain's prior task, the question whether to keep the sort file, and the
// keys that the comm file's pending macro and KV3.MAC type.
//
// Key scripts count as typed ahead: the selection of a list whose start
// key admits one company takes two keys at that company (one dropped, one
// answering its question) and one at its closing question (kSelect).
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk/comm_block.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/records/task_list_records.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/temp_dir.h"

namespace {

const char* kFixture = R"(
companies:
  - {number: "901", name: "ZZ Lockhart Supply", city: Testville, state: ZZ, owner: "ANN ",
     fields: {Credit Terms: "NET 30"}}
task_lists:
  - name: DESKP
    company: true
    description: "A pause between two marks"
    selection: A
    start: {test: 0, key: 1, value: "ZZ"}
    steps:
      - {type: DOS, command: "echo one >> LOG"}
      - {type: PAUSE, text: "Load the letterhead"}
      - {type: DOS, command: "echo three >> LOG"}
  - name: DESKU
    company: true
    description: "Unattended"
    unattended: true
    selection: A
    start: {test: 0, key: 1, value: "ZZ"}
    steps:
      - {type: DOS, command: "echo one >> LOG"}
      - {type: DOS, command: "echo two >> LOG"}
      - {type: DOS, command: "echo three >> LOG"}
  - name: DESKC
    company: true
    description: "First of a chain"
    selection: A
    no_sort_file: true
    next: DESKP
    steps:
      - {type: DOS, command: "echo first >> LOG"}
  - name: DESKNONE
    company: true
    description: "Selects nothing"
    selection: A
    start: {test: 0, key: 1, value: "QQQ"}
    steps:
      - {type: DOS, command: "echo none >> LOG"}
  - name: DESKUPD
    company: true
    description: "Updates around the desk"
    selection: A
    start: {test: 0, key: 1, value: "ZZ"}
    steps:
      - {type: UPDATE, update: [{field: Credit Terms, set: "NET 60"}]}
      - {type: COMPANY}
      - {type: UPDATE, update: [{field: Industry, set: "RET"}]}
  - name: DESKBARE
    company: true
    description: "A pause without its text"
    selection: A
    no_sort_file: true
    steps:
      - {type: PAUSE}
      - {type: DOS, command: "echo after >> LOG"}
  - name: DESKP1
    company: true
    description: "A pause first"
    selection: A
    start: {test: 0, key: 1, value: "ZZ"}
    steps:
      - {type: PAUSE, text: "Load the letterhead"}
      - {type: DOS, command: "echo after >> LOG"}
  - name: DESKSLOW
    company: true
    description: "Waits for GO"
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo one >> LOG"}
      - {type: DOS, command: "until [ -f GO ]; do sleep 0.1; done; echo two >> LOG"}
  - name: DESKBADSEL
    company: true
    description: "A test that is none"
    selection: F
    formula: "A"
    conditions: [{line: A, field: 21, test: ZZ, text: "ME"}]
    steps:
      - {type: DOS, command: "echo badsel >> LOG"}
  - name: DESKZERO
    company: true
    description: "A damaged step list"
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo zero >> LOG"}
records:
  - file: CP7.DAT
    length: 200
    fields:
      - {at: 2, text: "DESKU     RS", width: 12}
      - {at: 14, text: "02", width: 2}
  - file: CP7.DAT
    length: 206
    length_word: 0
    key: "DESKZERO  02"
    fields:
      - {at: 2, text: "DESKZERO  02", width: 12}
      - {at: 14, text: "DOS", width: 10}
)";

const std::string kSelect = "\"x\" \"x\" \"x\" ";

// Keys typed ahead would interrupt the UPDATE before the desk: the comm
// file's macro answers the selection, waits a second while the step runs,
// leaves the company screen with Esc, and answers what follows.
const std::vector<uint16_t> kAroundTheDesk = {'x', 'x', 'x', kMacroWait, 256 + 1, keys::kEsc,
                                              'x', 'x', 'x', 'x', 'x', 'x'};

class DeskRunner : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kFixture})); }
    void TearDown() override { close_all_files(); }

    // A user's comm file (ANN's unless named) with another task list (and a pending macro).
    std::string comm_file(const std::string& list, const std::vector<uint16_t>& pending = {}, int16_t multi_user = 1,
                          const std::string& user = "ANN") {
        const std::string name = list + user + ".CMM";
        std::string bytes = read_file(tmp_.file("db/" + user + ".CMM"));
        CommBlock b{};
        std::memcpy(&b, bytes.data(), sizeof b);
        b.multi_user = multi_user;
        std::memset(b.task_list_key, 0, sizeof b.task_list_key);
        std::memcpy(b.task_list_key, list.data(), list.size());
        for (size_t i = 0; i < pending.size(); ++i) b.pending_macro[i] = pending[i];
        write_file(tmp_.file("db/" + name), std::string(reinterpret_cast<const char*>(&b), sizeof b));
        return name;
    }
    RunResult compdesk(const std::string& list, std::optional<std::string> keys, int16_t multi_user = 1,
                       const std::string& user = "ANN") {
        RunRequest r;
        r.program = "compdesk";
        r.args = {comm_file(list, {}, multi_user, user)};
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        return run_program(r);
    }
    std::string log() const { return read_file(tmp_.file("db/LOG")); }
    bool sort_file_kept() const { return std::filesystem::exists(tmp_.file("db/DEMO/ANNP8.SRT")); }
    // A record of a database file, read back with a fresh file layer; 0 when read.
    int16_t read_back(const char* file, const char* key, void* record, uint16_t size) {
        close_all_files();
        reset_run_settings();
        init_file_table();
        int h = 0;
        EXPECT_EQ(open_file(&h, (tmp_.file("db") + "/DEMO/" + file).c_str(), kModeReadOnly), 0) << file;
        const int16_t st = read_record(h, key, record, size);
        close_all_files();
        return st;
    }
    // The step number of the list's restart record, or "" for none.
    std::string restart_step(const char* list) {
        TaskRestart r{};
        char key[13];
        std::snprintf(key, sizeof key, "%-10.10sRS", list);
        return read_back("CP7.DAT", key, &r, sizeof r) == 0 ? std::string(r.step, 2) : "";
    }
    // The company record's bytes, read back with the file layer.
    std::string company_text(const char* number) {
        CompanyRecord c{};
        char key[11];
        std::snprintf(key, sizeof key, "%10s", number);
        EXPECT_EQ(read_back("P2.DAT", key, &c, sizeof c), 0);
        return std::string(reinterpret_cast<const char*>(&c), sizeof c);
    }
    TempDir tmp_{false};
};

TEST_F(DeskRunner, ThePauseAnswersAndTheQuestionAfterAnInterruption) {
    struct Case {
        const char* name;
        std::string answers;       // at the pause, and at message 224 after Esc
        const char* log;
        const char* restart;       // the restart record's step after the run
        bool asks_to_keep;         // message 228 at the end (answered N)
    };
    const Case cases[] = {
        {"R stops, the step to run again", "\"R\"", "one\n", "02", false},
        {"S stops", "\"S\"", "one\n", "", true},
        {"a lower-case s goes on", "\"s\"", "one\nthree\n", "", true},
        {"Esc, then R", "Esc \"r\"", "one\n", "02", false},
        {"Esc, then S", "Esc \"s\"", "one\n", "", true},
        {"Esc, then any other key", "Esc \"x\"", "one\nthree\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tmp_.file("db/LOG"));
        std::filesystem::remove(tmp_.file("db/DEMO/ANNP8.SRT"));
        RunResult r = compdesk("DESKP", kSelect + c.answers + (c.asks_to_keep ? " \"x\" \"N\"" : ""));
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(restart_step("DESKP"), c.restart);
        // After R the selection stays for the resumed run; otherwise N at 228 deleted it.
        EXPECT_EQ(sort_file_kept(), std::string(c.restart) == "02");
        // The pause showed its text in the error colour's row.
        bool shown = false;
        for (const ScreenDump& s : r.screens) shown = shown || s.row(10).find("  Load the letterhead") == 0;
        EXPECT_TRUE(shown) << r.describe();
        // A run left with R is offered again; clear it for the next case.
        if (std::string(c.restart) == "02") {
            RunResult clear = compdesk("DESKP", "\"N\" \"N\" " + kSelect + "\"S\" \"x\" \"N\"");
            ASSERT_EQ(clear.exit_code, 0) << clear.describe();
        }
    }
}

TEST_F(DeskRunner, AListLeftWithRIsResumedOrStartedAfresh) {
    // Y: no selection, no start-key date, the steps from the stored one over the old sort file.
    ASSERT_EQ(compdesk("DESKP", kSelect + "\"R\"").exit_code, 0);
    RunResult resumed = compdesk("DESKP", "\"y\" \"x\" \"x\" \"Y\"");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
    EXPECT_EQ(log(), "one\nthree\n");
    EXPECT_EQ(restart_step("DESKP"), "");
    EXPECT_TRUE(sort_file_kept());   // Y at message 228
    bool asked = false;
    for (const ScreenDump& s : resumed.screens) asked = asked || s.contains("interrupted - resume it");
    EXPECT_TRUE(asked);

    // N: the restart record goes, a new selection (the kept file is not
    // taken: N at message 231), and the list runs from step 1.
    std::filesystem::remove(tmp_.file("db/LOG"));
    ASSERT_EQ(compdesk("DESKP", "\"N\" " + kSelect + "\"R\"").exit_code, 0);   // N: not the kept file
    RunResult afresh = compdesk("DESKP", "\"N\" \"N\" " + kSelect + "Enter \"x\" \"n\"");
    ASSERT_EQ(afresh.exit_code, 0) << afresh.describe();
    EXPECT_EQ(log(), "one\none\nthree\n");
    EXPECT_EQ(restart_step("DESKP"), "");
    EXPECT_FALSE(sort_file_kept());
}

TEST_F(DeskRunner, AnUnattendedListResumesWithoutAQuestionAndKeepsNoSortFile) {
    ASSERT_EQ(restart_step("DESKU"), "02");
    RunResult r = compdesk("DESKU", std::nullopt);   // no terminal, no key script
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "two\nthree\n");
    EXPECT_EQ(restart_step("DESKU"), "");
    EXPECT_FALSE(sort_file_kept());
}

TEST_F(DeskRunner, TheChainShowsThePriorTask) {
    RunResult r = compdesk("DESKC", kSelect + "\"x\" \"x\" \"N\"");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "first\none\nthree\n");
    bool shown = false;
    for (const ScreenDump& s : r.screens)
        shown = shown || (s.row(10).find("Load the letterhead") != std::string::npos &&
                          s.cells(9, 14, 22) == "Prior Task: DESKC     ");
    EXPECT_TRUE(shown) << r.describe();
}

TEST_F(DeskRunner, ASelectionThatFailedLeavesNoSortFileAndAsksNothing) {
    RunResult r = compdesk("DESKNONE", "\"x\"");   // only the selection's closing question
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(sort_file_kept());
}

TEST_F(DeskRunner, APauseWithoutItsParametersStopsTheList) {
    RunResult r = compdesk("DESKBARE", "\"x\"");   // message 212
    EXPECT_EQ(r.exit_code, 7) << r.describe();       // a step that could not run
    EXPECT_EQ(log(), "");
    bool shown = false;
    for (const ScreenDump& s : r.screens) shown = shown || s.row(22).find("parameters of this step are missing") != std::string::npos;
    EXPECT_TRUE(shown) << r.describe();
}

TEST_F(DeskRunner, TheCompanyStepRunsBetweenTwoUpdates) {
    RunRequest run;
    run.program = "compdesk";
    run.args = {comm_file("DESKUPD", kAroundTheDesk)};
    run.directory = tmp_.file("db");
    run.keys = "";
    RunResult r = run_program(run);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.last_screen().row(1).find("Company"), std::string::npos) << r.describe();   // the desk's frame stays
    const std::string record = company_text("901");
    EXPECT_NE(record.find("NET 60"), std::string::npos);
    EXPECT_NE(record.find("RET"), std::string::npos);
}

TEST_F(DeskRunner, InMultiUserModeACompanyAnotherStationHoldsIsPassedOver) {
    SecondStation other(tmp_.file("db"), "DEMO\\P2.DAT", "       901");
    ASSERT_TRUE(other.holding());
    RunRequest run;
    run.program = "compdesk";
    run.args = {comm_file("DESKUPD", kAroundTheDesk, 2)};   // the comm file's word switches multi-user mode on
    run.directory = tmp_.file("db");
    run.keys = "";
    RunResult r = run_program(run);
    EXPECT_TRUE(other.release());
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("1 records were in use at another station"), std::string::npos) << r.describe();
    EXPECT_EQ(company_text("901").find("NET 60"), std::string::npos);
}

TEST_F(DeskRunner, ThePendingMacroAndKV3MacTypeTheAnswers) {
    // The comm file's macro answers the selection and leaves the list with
    // R; what it did not play goes back to the comm file.
    const std::vector<uint16_t> pending = {'x', 'x', 'x', 'R', 'q', 'w'};
    RunRequest run;
    run.program = "compdesk";
    run.args = {comm_file("DESKP", pending)};
    run.directory = tmp_.file("db");
    run.keys = "";
    RunResult r = run_program(run);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(restart_step("DESKP"), "02");
    const std::string bytes = read_file(tmp_.file("db/DESKPANN.CMM"));
    ASSERT_EQ(bytes.size(), kCommBlockSize);
    std::string left(kPendingMacroBytes, '\0');
    left[0] = 'q';
    left[2] = 'w';
    EXPECT_EQ(bytes.substr(offsetof(CommBlock, pending_macro)), left);

    // F2 of KV3.MAC types the resume answer and the selection's keys.
    write_file(tmp_.file("db/DEMO/KV3.MAC"), "<TITLE>desk keys<TITLE>\r\n<BEGDEF><F2>N<ENTER>xxx<ENDDEF>\r\n");
    RunResult typed = compdesk("DESKP", "F2 \"S\" \"x\" \"N\"");
    ASSERT_EQ(typed.exit_code, 0) << typed.describe();
    EXPECT_EQ(restart_step("DESKP"), "");
    EXPECT_EQ(log(), "one\none\n");
}

TEST_F(DeskRunner, ANameNotInTheTaskFileEndsWithItsOwnCode) {
    RunResult r = compdesk("NOSUCH", "");
    EXPECT_EQ(r.exit_code, 3) << r.describe();
    EXPECT_NE(r.err.find("task list NOSUCH"), std::string::npos) << r.err;
    // The comm file was written back all the same.
    EXPECT_EQ(read_file(tmp_.file("db/NOSUCHANN.CMM")).size(), kCommBlockSize);
}

TEST_F(DeskRunner, WithoutTerminalOrKeysTheFirstQuestionEndsTheRun) {
    RunResult r = compdesk("DESKP", std::nullopt);
    EXPECT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_NE(r.err.find("key script ended"), std::string::npos);
    EXPECT_FALSE(r.timed_out);
}

// R at a pause that is the list's first step leaves a restart record
// with nothing done yet: the next start still asks whether to resume it,
// and Y resumes at the pause over the kept selection.
TEST_F(DeskRunner, EveryRestartRecordIsOfferedAgain) {
    ASSERT_EQ(compdesk("DESKP1", kSelect + "\"R\"").exit_code, 0);
    ASSERT_EQ(restart_step("DESKP1"), "01");
    RunResult resumed = compdesk("DESKP1", "\"Y\" \"x\" \"x\" \"N\"");   // no selection: the pause at once
    ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
    bool asked = false;
    for (const ScreenDump& s : resumed.screens) asked = asked || s.contains("interrupted - resume it");
    EXPECT_TRUE(asked) << resumed.describe();
    EXPECT_EQ(log(), "after\n");
    EXPECT_EQ(restart_step("DESKP1"), "");
}

// compdesk ends as taskrun does when its list did not do what it was
// asked: a selection refused, a damaged step list.
TEST_F(DeskRunner, TheRunsOutcomeIsTheExitCode) {
    struct Case {
        const char* list;
        int exit_code;
        const char* said;
    };
    const Case cases[] = {
        {"DESKBADSEL", 5, "the test \"ZZ\""},
        {"DESKZERO", 7, "The step list of task list DESKZERO cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        RunResult r = compdesk(c.list, "\"x\" \"x\"");   // the message's key, and one to spare
        EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
        bool shown = false;
        for (const ScreenDump& s : r.screens) shown = shown || s.contains(c.said);
        EXPECT_TRUE(shown) << r.describe();
    }
    EXPECT_EQ(log(), "");
}

// A list that runs on another station, and a user who runs another list:
// compdesk says so on standard error under its own name and ends with 6;
// in single-user mode beside another station it ends with 8.
TEST_F(DeskRunner, AListAUserOrTheDatabaseBusyElsewhereEndsTheRun) {
    auto other = std::async(std::launch::async, [&] {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP DESKSLOW", "/N", "/C"};
        r.directory = tmp_.file("db");
        return run_program(r);
    });
    for (int i = 0; i < 300 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(log(), "one\n");
    RunResult list = compdesk("DESKSLOW", "\"x\"", 2, "CAT");
    EXPECT_EQ(list.exit_code, 6) << list.describe();
    EXPECT_NE(list.err.find("compdesk: Task list DESKSLOW is running on another station"), std::string::npos)
        << list.describe();
    RunResult user = compdesk("DESKP", "\"x\"", 2);
    EXPECT_EQ(user.exit_code, 6) << user.describe();
    EXPECT_NE(user.err.find("compdesk: user ANN is already running a task list"), std::string::npos)
        << user.describe();
    // A single-user desk does not start beside a multi-user station.
    RunResult alone = compdesk("DESKP", "\"x\"", 1, "BOB");
    EXPECT_EQ(alone.exit_code, 8) << alone.describe();
    EXPECT_NE(alone.err.find("compdesk: Database DEMO is in use at another station: start in multi-user mode"),
              std::string::npos)
        << alone.describe();
    write_file(tmp_.file("db/GO"), "");
    EXPECT_EQ(other.get().exit_code, 0);
    EXPECT_EQ(log(), "one\ntwo\n");
}

}  // namespace
