// taskrun's runs of task lists, end to end on the demo database with task
// lists of the test's own: the chain, the restart after a killed run, the
// question after an interrupted step, and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "lib/files/file_table.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Step commands leave their marks in LOG; the second step of SLOW (and of
// CHAINB) waits until the file GO exists, and says in BEGUN that it began.
// WAITING waits until 23:59: its runs start at noon, so that the wait is
// still ahead whenever the suite runs.
const char* kTaskLists = R"(
task_lists:
  - name: FIRST
    description: "First of a chain"
    selection: A
    no_sort_file: true
    next: SECOND
    steps:
      - {type: DOS, command: "echo first >> LOG"}
      - {type: DOS, command: "DEL X.TMP"}
  - name: SECOND
    description: "Second of a chain"
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo second >> LOG"}
  - name: SLOW
    description: "Three steps, the second slow"
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo one >> LOG"}
      - {type: DOS, command: "test -f GO && echo two >> LOG || { echo slow > BEGUN; sleep 20; }"}
      - {type: DOS, command: "echo three >> LOG"}
  - name: CHAINA
    description: "A chain cut off in its second list"
    selection: A
    no_sort_file: true
    next: CHAINB
    steps:
      - {type: DOS, command: "echo a >> LOG"}
  - name: CHAINB
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo b1 >> LOG"}
      - {type: DOS, command: "test -f GO && echo b2 >> LOG || { echo slow > BEGUN; sleep 20; }"}
  - name: WAITING
    description: "A wait that the user breaks off"
    selection: A
    no_sort_file: true
    steps:
      - {type: WAIT UNTIL, time: "23:59"}
      - {type: DOS, command: "echo after >> LOG"}
  - name: lower
    selection: A
    no_sort_file: true
    steps:
      - {type: dos, command: "echo lower >> LOG"}
)";

constexpr char kNoon[] = "1995-03-03 12:00:00";

class TaskrunChain : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kTaskLists;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    RunResult taskrun(std::vector<std::string> args, std::optional<std::string> keys = std::nullopt,
                      int timeout = 60, std::vector<std::pair<std::string, std::string>> env = {},
                      std::function<bool()> kill_when = nullptr) {
        RunRequest r;
        r.faketime = kNoon;
        r.program = "taskrun";
        r.args = std::move(args);
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        r.timeout_seconds = timeout;
        r.env = std::move(env);
        r.kill_when = std::move(kill_when);
        return run_program(r);
    }
    // Killed once the slow step has begun: the steps before it are done.
    RunResult taskrun_killed_in_slow_step(const std::string& list) {
        const std::string begun = tmp_.file("db/BEGUN");
        return taskrun(login(list), std::nullopt, 60, {}, [begun] { return std::filesystem::exists(begun); });
    }
    static std::vector<std::string> login(const std::string& list) {
        return {"UI ANN", "PW DEMO", "DB DEMO", "OP " + list};
    }
    std::string log() const { return read_file(tmp_.file("db/LOG")); }
    TempDir tmp_{false};
};

TEST_F(TaskrunChain, AChainRunsEachListAndItsDosSteps) {
    write_file(tmp_.file("db/x.tmp"), "old");
    RunResult r = taskrun(login("FIRST"));
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "first\nsecond\n");
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/x.tmp")));  // DEL, whatever the case
}

TEST_F(TaskrunChain, AKilledRunResumesAtTheStepItWasIn) {
    RunResult killed = taskrun_killed_in_slow_step("SLOW");
    ASSERT_TRUE(killed.timed_out) << killed.describe();
    EXPECT_EQ(log(), "one\n");
    write_file(tmp_.file("db/GO"), "");
    RunResult again = taskrun(login("SLOW"));
    EXPECT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_EQ(log(), "one\ntwo\nthree\n");  // step 1 is not done twice
    // A run that ended leaves no restart record: the next starts at step 1.
    RunResult third = taskrun(login("SLOW"));
    EXPECT_EQ(log(), "one\ntwo\nthree\none\ntwo\nthree\n");
}

// Started again from its head, a chain resumes in the list it was cut
// off in: the first list, done, is not run again.
TEST_F(TaskrunChain, AChainResumesInTheListItWasCutOffIn) {
    RunResult killed = taskrun_killed_in_slow_step("CHAINA");
    ASSERT_TRUE(killed.timed_out) << killed.describe();
    EXPECT_EQ(log(), "a\nb1\n");
    write_file(tmp_.file("db/GO"), "");
    RunResult again = taskrun(login("CHAINA"));
    EXPECT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_EQ(log(), "a\nb1\nb2\n");
}

TEST_F(TaskrunChain, TheAnswerAfterAnInterruptedStep) {
    struct Case {
        const char* answer;
        const char* log;
    };
    // Esc at the wait brings message 18; Esc there interrupts the step;
    // then R or S stop, any other key goes on with the next step.
    const Case cases[] = {{"\"R\"", ""}, {"\"s\"", ""}, {"\"x\"", "after\n"}, {"\"r\"", ""}};
    for (const Case& c : cases) {
        std::filesystem::remove(tmp_.file("db/LOG"));
        RunResult r = taskrun(login("WAITING"), std::string("Esc Esc ") + c.answer);
        EXPECT_EQ(r.exit_code, 0) << c.answer << r.describe();
        EXPECT_EQ(log(), c.log) << c.answer;
    }
}

TEST_F(TaskrunChain, CtrlCAsksAndYEndsTheRunWhileOtherKeysGoOn) {
    RunResult ended = taskrun(login("WAITING"), "Break \"Y\"");
    EXPECT_EQ(ended.exit_code, 0) << ended.describe();
    EXPECT_EQ(log(), "");
    RunResult went_on = taskrun(login("WAITING"), "Break \"n\" Esc Esc \"x\"");
    EXPECT_EQ(went_on.exit_code, 0) << went_on.describe();
    EXPECT_EQ(log(), "after\n");
}

TEST_F(TaskrunChain, AStepTypeInLowerCaseDoesNothing) {
    RunResult r = taskrun(login("lower"));
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "");
}

TEST_F(TaskrunChain, ExitCodes) {
    RunRequest no_memory;
    no_memory.program = "taskrun_without_memory";
    no_memory.args = login("FIRST");
    no_memory.directory = tmp_.file("db");
    EXPECT_EQ(run_program(no_memory).exit_code, 1);
    EXPECT_EQ(log(), "");
    // Three blank user ids refuse the log-in.
    EXPECT_EQ(taskrun({"DB DEMO", "OP FIRST"}, "Enter Enter Enter").exit_code, 2);
    EXPECT_EQ(taskrun({"UI ANN", "PW WRONG", "DB DEMO", "OP FIRST"}).exit_code, 4);
    EXPECT_EQ(taskrun({"UI ANN", "PW DEMO", "DB NOSUCH", "OP FIRST"}).exit_code, 4);
    // "NNN" is no user only where MENU.SYS has no user table.
    EXPECT_EQ(taskrun({"UI NNN", "PW", "DB DEMO", "OP FIRST"}).exit_code, 4);
    // A user of table 1 logs in from the command line, the password in any case.
    EXPECT_EQ(taskrun({"UI cat", "PW mgr1", "DB DEMO", "OP SECOND"}).exit_code, 0);
    EXPECT_EQ(log(), "second\n");
    // A list that does not exist, or a name longer than a list's (cut to
    // 10 it would name FIRST), is not found: said on the screen and on
    // standard error, with an exit code of its own.
    for (const char* name : {"NOSUCH", "FIRST     X"}) {
        const RunResult r = taskrun(login(name), "Enter");
        EXPECT_EQ(r.exit_code, 3) << r.describe();
        const std::string said = std::string("Task list ") + name + " was not found";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.describe();
        bool shown = false;
        for (const ScreenDump& d : r.screens) shown = shown || d.contains(said);
        EXPECT_TRUE(shown) << r.describe();
    }
    EXPECT_EQ(log(), "second\n");
}

}  // namespace
