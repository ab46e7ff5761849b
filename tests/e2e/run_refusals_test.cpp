// What taskrun refuses instead of reporting a failure as success, end to
// end on the demo: damaged or vacant user-table entries at the log-in, the
// password kept out of the process list and read from a private file,
// conditions that cannot be tested, an activity formula that names no
// line, and a list or a user that another station is running.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "tests/platform/recman_client.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Each list leaves a mark when its steps run. Field 27 is the state,
// field 13 an activity's code.
const char* kLists = R"(
users:
  - {id: "", name: "A vacant entry", password: ""}
task_lists:
  - name: MARK
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo mark >> LOG"}
  - name: ARGS
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "tr '\\000' ' ' < /proc/$PPID/cmdline > ARGS"}
  - name: BADTEST
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: ZZ, text: "ME"}]
    steps:
      - {type: DOS, command: "echo badtest >> LOG"}
  - name: FIELD9999
    selection: F
    formula: "A"
    conditions: [{line: A, field: 9999, test: EQ, text: "ME"}]
    steps:
      - {type: DOS, command: "echo field9999 >> LOG"}
  - name: FIELDNEG
    selection: F
    formula: "A OR B"
    conditions: [{line: A, field: 27, test: EQ, text: "ME"}, {line: B, field: -7, test: EQ, text: "ME"}]
    steps:
      - {type: DOS, command: "echo fieldneg >> LOG"}
  - name: FIELD0
    selection: F
    formula: "B"
    conditions: [{line: A, field: 27, test: EQ, text: "ME"}]
    steps:
      - {type: DOS, command: "echo field0 >> LOG"}
  - name: CUTSHORT
    selection: F
    steps:
      - {type: DOS, command: "echo cutshort >> LOG"}
  - name: NOLINE
    selection: A
    no_sort_file: true
    steps:
      - type: DELETE ACT
        output:
          formula: "A&B"
          conditions: [{line: A, field: 13, test: EQ, text: "CAL"}, {line: B, field: 13, test: EQ, text: "MTG"}]
      - {type: DOS, command: "echo after >> LOG"}
  - name: SLOW
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo one >> LOG"}
      - {type: DOS, command: "until [ -f GO ]; do sleep 0.1; done; echo two >> LOG"}
  - name: ZEROSTEPS
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo zero >> LOG"}
records:
  - file: P7.DAT
    length: 206
    length_word: 0
    key: "ZEROSTEPS 02"
    fields:
      - {at: 2, text: "ZEROSTEPS 02", width: 12}
      - {at: 14, text: "DOS", width: 10}
  - file: P7.DAT
    length: 160
    fields:
      - {at: 2, text: "CUTSHORT  01", width: 12}
      - {at: 14, text: "A", width: 134}
)";

class RunRefusals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_demo_office(tmp_.file("db"), {kLists})); }
    RunResult taskrun(std::vector<std::string> args, std::optional<std::string> keys = std::string("Enter"),
                      std::vector<std::pair<std::string, std::string>> env = {}) {
        RunRequest r;
        r.program = "taskrun";
        r.args = std::move(args);
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        r.env = std::move(env);
        return run_program(r);
    }
    std::string log() const { return read_file(tmp_.file("db/LOG")); }
    // Every user table's length word set to the value, through the record
    // manager (the file stores its records in a form of its own).
    void damage_user_tables(uint16_t word) {
        rmtest::Handle h;
        ASSERT_EQ(h.open(tmp_.file("db/MENU.SYS")), 0);
        char record[4096];
        for (int16_t s = h.call(recman::kStepFirst, record, sizeof record, 0); s == 0;
             s = h.call(recman::kStepNext, record, sizeof record, 0)) {
            std::memcpy(record, &word, 2);
            ASSERT_EQ(h.call(recman::kUpdate, record, h.length, 0), 0);
        }
        ASSERT_EQ(h.close(), 0);
    }
    static bool shown(const RunResult& r, const std::string& text) {
        for (const ScreenDump& s : r.screens)
            if (s.contains(text)) return true;
        return false;
    }
    TempDir tmp_{false};
};

TEST_F(RunRefusals, DamagedUserTablesRefuseTheLogIn) {
    for (const uint16_t word : {0x0000, 0xFFFF}) {
        SetUp();
        damage_user_tables(word);
        // A wrong password, an unknown user, and the interactive log-in.
        for (const std::vector<std::string>& args :
             {ann_runs("MARK"), std::vector<std::string>{"UI ZED", "PW NONE", "DB DEMO", "OP MARK"},
              std::vector<std::string>{"DB DEMO", "OP MARK"}}) {
            const RunResult r = taskrun(args, "Esc");
            EXPECT_EQ(r.exit_code, kFileErrorExitCode) << word << r.describe();
            EXPECT_TRUE(shown(r, "File Error: 300")) << word << r.describe();
        }
        EXPECT_EQ(log(), "") << word;
    }
}

TEST_F(RunRefusals, AVacantEntryMatchesNoUser) {
    const RunResult r = taskrun({"UI ", "PW ", "DB DEMO", "OP MARK"});
    EXPECT_EQ(r.exit_code, 4) << r.describe();
    EXPECT_EQ(log(), "");
}

// Run from cron, a refused log-in says so on standard error.
TEST_F(RunRefusals, ARefusedLogInSaysSoUnattended) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"UI ANN", "PW NONE", "DB DEMO", "OP MARK"},
          std::vector<std::string>{"UI ANN", "PW DEMO", "DB NOPE", "OP MARK"},
          std::vector<std::string>{"UI ANN", "DB DEMO", "OP MARK"}}) {
        const RunResult r = taskrun(args, std::nullopt);
        EXPECT_EQ(r.exit_code, 4) << r.describe();
        EXPECT_NE(r.err.find("The log-in was refused"), std::string::npos) << args[1] << r.describe();
    }
    EXPECT_EQ(log(), "");
}

TEST_F(RunRefusals, ThePasswordLeavesTheProcessListOnceRead) {
    const RunResult r = taskrun(ann_runs("ARGS"), std::nullopt);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string args = read_file(tmp_.file("db/ARGS"));
    EXPECT_NE(args.find("UI ANN"), std::string::npos) << args;
    EXPECT_EQ(args.find("DEMO DB"), std::string::npos) << args;
    EXPECT_EQ(args.find("PW DEMO"), std::string::npos) << args;
}

TEST_F(RunRefusals, ThePasswordFileMustBeTheOwnersAlone) {
    const std::string file = tmp_.file("secret");
    write_file(file, "demo\n");
    const std::vector<std::string> args = {"UI ANN", "DB DEMO", "OP MARK"};
    const std::vector<std::pair<std::string, std::string>> env = {{"PELLMARK_PASSWORD_FILE", file}};
    chmod(file.c_str(), 0600);
    RunResult r = taskrun(args, std::nullopt, env);
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
    chmod(file.c_str(), 0640);
    r = taskrun(args, "Enter", env);
    EXPECT_EQ(r.exit_code, 4) << r.describe();
    EXPECT_NE(r.err.find("may be read by other users (mode 0640)"), std::string::npos) << r.describe();
    EXPECT_EQ(log(), "mark\n");
    // Without the variable and without "PW " there is no password.
    EXPECT_EQ(taskrun(args).exit_code, 4);
}

TEST_F(RunRefusals, ConditionsThatCannotBeTestedRefuseTheSelection) {
    struct Case {
        const char* list;
        const char* said;
    };
    const Case cases[] = {
        {"BADTEST", "the test \"ZZ\", which is none of"}, {"FIELD9999", "names field 9999"},
        {"FIELDNEG", "line B names field -7"},           {"FIELD0", "line B names field 0"},
        {"CUTSHORT", "is cut short (160 bytes)"},
    };
    for (const Case& c : cases) {
        const RunResult r = taskrun(ann_runs(c.list));
        EXPECT_EQ(r.exit_code, 5) << c.list << r.describe();
        EXPECT_TRUE(shown(r, c.said)) << c.list << r.describe();
    }
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/DEMO/ANNP8.SRT")));
}

// A step list whose length word is 0 is damaged: said, and a failure,
// also with no one at the keyboard.
TEST_F(RunRefusals, ADamagedStepListFails) {
    const RunResult r = taskrun(ann_runs("ZEROSTEPS"), std::nullopt);
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_NE(r.err.find("The step list of task list ZEROSTEPS cannot be read (status 300"), std::string::npos)
        << r.describe();
    EXPECT_EQ(log(), "");
}

TEST_F(RunRefusals, AnActivityFormulaThatNamesNoLineDeletesNothing) {
    const auto activities = [&] {
        close_all_files();
        reset_run_settings();
        init_file_table();
        int h = 0;
        EXPECT_EQ(open_file(&h, (tmp_.file("db") + "/DEMO/P4.DAT").c_str(), kModeReadOnly), 0);
        EXPECT_EQ(stat_file(h), 0);
        const uint32_t n = file_block(h)->record_count;
        close_all_files();
        return n;
    };
    const uint32_t before = activities();
    const RunResult r = taskrun(ann_runs("NOLINE"));
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_TRUE(shown(r, "Formula error 19 at \"A&B\"")) << r.describe();
    EXPECT_EQ(activities(), before);
    EXPECT_EQ(log(), "");   // the list stopped there
}

// Two stations: while one runs SLOW (waiting in its second step), the
// list, and any list of the same user, is refused elsewhere.
TEST_F(RunRefusals, AListOrAUserThatAnotherStationRunsIsNotRunTwice) {
    auto first = std::async(std::launch::async, [&] { return taskrun(ann_runs("SLOW", {"/N"}), std::nullopt); });
    for (int i = 0; i < 300 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(log(), "one\n");
    const RunResult list = taskrun({"UI CAT", "PW MGR1", "DB DEMO", "OP SLOW", "/N"});
    EXPECT_EQ(list.exit_code, 6) << list.describe();
    EXPECT_NE(list.err.find("Task list SLOW is running on another station"), std::string::npos) << list.describe();
    EXPECT_TRUE(shown(list, "Task list SLOW is running on another station")) << list.describe();
    const RunResult user = taskrun(ann_runs("MARK", {"/N"}));
    EXPECT_EQ(user.exit_code, 6) << user.describe();
    EXPECT_NE(user.err.find("user ANN is already running a task list"), std::string::npos) << user.describe();
    EXPECT_EQ(log(), "one\n");
    write_file(tmp_.file("db/GO"), "");
    const RunResult done = first.get();
    EXPECT_EQ(done.exit_code, 0) << done.describe();
    EXPECT_EQ(log(), "one\ntwo\n");
}

// Two stations starting the same list at the same moment: one runs it,
// the other says so; neither ends at the file-error report.
TEST_F(RunRefusals, TwoStationsStartingOneListAtOnce) {
    int ran = 0;
    for (int round = 0; round < 12; ++round) {
        auto a = std::async(std::launch::async, [&] { return taskrun(ann_runs("MARK", {"/N"})); });
        auto b = std::async(std::launch::async,
                            [&] { return taskrun({"UI CAT", "PW MGR1", "DB DEMO", "OP MARK", "/N"}); });
        for (const RunResult& r : {a.get(), b.get()}) {
            EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 6) << r.describe();
            EXPECT_FALSE(shown(r, "File Error")) << r.describe();
            ran += r.exit_code == 0;
        }
    }
    std::string expected;
    for (int i = 0; i < ran; ++i) expected += "mark\n";
    EXPECT_EQ(log(), expected);
}

// Single-user mode is this station alone: while one program runs SLOW, a
// single-user program does not start beside it, nor a multi-user one
// beside a single-user run; each says why and ends with 8, and the run
// that holds the database goes on untouched.
TEST_F(RunRefusals, SingleUserModeIsThisStationAlone) {
    struct Case {
        const char* name;
        bool first_multi_user;
        bool second_multi_user;
        const char* said;
    };
    const Case cases[] = {
        {"single beside multi", true, false, "Database DEMO is in use at another station: start in multi-user mode"},
        {"single beside single", false, false, "Database DEMO is in use at another station: start in multi-user mode"},
        {"multi beside single", false, true, "Database DEMO is in use at a single-user station"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tmp_.file("db/LOG"));
        std::filesystem::remove(tmp_.file("db/GO"));
        auto first = std::async(std::launch::async, [&] {
            return taskrun(ann_runs("SLOW", c.first_multi_user ? std::vector<std::string>{"/N"} : std::vector<std::string>{}),
                           std::nullopt);
        });
        for (int i = 0; i < 300 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(log(), "one\n");
        std::vector<std::string> args = {"UI CAT", "PW MGR1", "DB DEMO", "OP MARK"};
        if (c.second_multi_user) args.push_back("/N");
        const RunResult second = taskrun(args);
        EXPECT_EQ(second.exit_code, 8) << second.describe();
        EXPECT_NE(second.err.find(std::string("taskrun: ") + c.said), std::string::npos) << second.describe();
        EXPECT_TRUE(shown(second, c.said)) << second.describe();
        write_file(tmp_.file("db/GO"), "");
        EXPECT_EQ(first.get().exit_code, 0);
        EXPECT_EQ(log(), "one\ntwo\n");
    }
}

}  // namespace
