// taskrun's start-up run as a user would: on a database made by the sample
// builder, with a key script and the screen dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

class TaskrunStartup : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp_.file("db"), &errors), 0)
            << (errors.empty() ? "" : errors[0]);
    }
    RunResult taskrun(std::vector<std::string> args, std::optional<std::string> keys = std::nullopt) {
        RunRequest r;
        r.program = "taskrun";
        r.args = std::move(args);
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        return run_program(r);
    }
    TempDir tmp_{false};
};

TEST_F(TaskrunStartup, RunsThroughItsStartUpAndEndsWithZero) {
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "OP WEEKLY"});
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    // Every step of the demo's weekly chain is in the build.
    EXPECT_EQ(r.err.find("is not available in this build"), std::string::npos) << r.err;
    // The frame is drawn before the log-in, so it names no database yet.
    ASSERT_FALSE(r.screens.empty()) << r.describe();
    const ScreenDump& s = r.screens.front();
    EXPECT_NE(s.row(1).find("Task Manager"), std::string::npos) << s.text();
    EXPECT_NE(s.row(2).find("Brenmoor Systems, Inc."), std::string::npos) << s.text();
    EXPECT_EQ(s.cells(0, 0, 1), "\u250c") << s.text();
    EXPECT_EQ(s.cells(21, 79, 1), "\u2524") << s.text();
}

// The report names the file the open was for, although the open gave no handle.
TEST_F(TaskrunStartup, AMissingControlFileEndsInTheFileErrorReport) {
    std::filesystem::remove(tmp_.file("db/MENU.SYS"));
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "OP WEEKLY"}, "Esc");
    EXPECT_EQ(r.exit_code, 74) << r.describe();
    const ScreenDump& s = r.last_screen();
    EXPECT_NE(s.row(22).find("File Error: 12 on file: MENU.SYS on operation: open MENU.SYS"), std::string::npos)
        << s.text();
    EXPECT_NE(s.row(24).find("Press Esc or X to Exit"), std::string::npos) << s.text();
}

// From cron: no terminal and no key script. The report says why on
// standard error and ends the run with its own code, not at a key read.
TEST_F(TaskrunStartup, UnattendedTheFileErrorReportGoesToStandardError) {
    std::filesystem::remove(tmp_.file("db/MENU.SYS"));
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "OP WEEKLY"});
    EXPECT_EQ(r.exit_code, 74) << r.describe();
    EXPECT_NE(r.err.find("File Error: 12 on file: MENU.SYS on operation: open MENU.SYS"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("key script ended"), std::string::npos) << r.err;
}

// A file that is not the record manager's is said to be so, not blamed on
// an error number left over from looking the path up.
TEST_F(TaskrunStartup, AGarbageDataFileIsNotARecordManagerFile) {
    write_file(tmp_.file("db/DEMO/P1.DAT"), std::string(4096, 'g'));
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "OP WEEKLY"});
    EXPECT_EQ(r.exit_code, 74) << r.describe();
    EXPECT_NE(r.err.find("File Error: 30 on file: DEMO\\P1.DAT on operation: open p1.dat"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Status 30: not a record-manager file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// From cron, a message that only informs goes to standard error and the
// run goes on: the UPDATE step without parameters is reported and passed,
// the answer to "R, S or go on" is to go on, and the DOS step still runs.
TEST(TaskrunUnattended, AnInformingMessageIsWrittenToStandardErrorAndTheRunGoesOn) {
    TempDir tmp(false);
    std::vector<std::string> errors;
    const std::string yaml = sampledb::demo_description() + R"(
---
task_lists:
  - name: NOPARAMS
    selection: A
    steps:
      - {type: UPDATE}
      - {type: DOS, command: "echo ran > RAN.TXT"}
)";
    ASSERT_EQ(sampledb::build(yaml, tmp.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    RunRequest r;
    r.program = "taskrun";
    r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP NOPARAMS"};
    r.directory = tmp.file("db");
    const RunResult run = run_program(r);
    // The run goes on, and ends as one in which a step could not run.
    EXPECT_EQ(run.exit_code, 7) << run.describe();
    EXPECT_NE(run.err.find("The parameters of this UPDATE step are missing\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("key script ended"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(tmp.file("db/RAN.TXT"))) << run.err;
}

}  // namespace
