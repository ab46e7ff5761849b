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

TEST_F(TaskrunStartup, AMissingControlFileEndsInTheFileErrorReport) {
    std::filesystem::remove(tmp_.file("db/MENU.SYS"));
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "OP WEEKLY"}, "Esc");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    const ScreenDump& s = r.last_screen();
    EXPECT_NE(s.row(22).find("File Error: 12 on file: ? on operation: open MENU.SYS"), std::string::npos)
        << s.text();
    EXPECT_NE(s.row(24).find("Press Esc or X to Exit"), std::string::npos) << s.text();
}

}  // namespace
