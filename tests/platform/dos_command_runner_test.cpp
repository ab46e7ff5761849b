// The command runner: $COMSPEC or /bin/sh as "-c command", a command that
// cannot start told apart from one that fails, batch files by name, and the
// record manager's loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/commands/command_runner.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

class DosCommandRunner : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("bin");
        log_ = dir_.file("log.txt");
    }
    TempDir dir_;
    std::string log_;
};

TEST_F(DosCommandRunner, ComspecGetsDashCAndTheWholeCommand) {
    write_stand_in(dir_.file("bin/myshell"), log_, 7);
    ScopedEnv comspec("COMSPEC", dir_.file("bin/myshell").c_str());
    const dos::RunOutcome o = dos::run_command("WP C:\\DOCS\\X.DOC /m");
    EXPECT_EQ(o.status, dos::kRan);
    EXPECT_EQ(o.exit_code, 7);
    EXPECT_FALSE(o.processor_only);
    EXPECT_EQ(read_file(log_), "myshell|" + dir_.path() + "|[-c][WP C:\\DOCS\\X.DOC /m]\n");
}

TEST_F(DosCommandRunner, WithoutComspecTheShellRunsIt) {
    ScopedEnv comspec("COMSPEC", nullptr);
    EXPECT_EQ(dos::command_processor(), "/bin/sh");
    const dos::RunOutcome o = dos::run_command("echo hello > out.txt; exit 3");
    EXPECT_EQ(o.status, dos::kRan);
    EXPECT_EQ(o.exit_code, 3);
    EXPECT_EQ(read_file("out.txt"), "hello\n");
}

TEST_F(DosCommandRunner, AMissingOrUnusableProcessorIsReportedNotRun) {
    write_file("bin/notexec", "#!/bin/sh\n");
    for (const std::string& comspec : {std::string("/nonexistent/command.com"), dir_.file("bin/notexec")}) {
        ScopedEnv env("COMSPEC", comspec.c_str());
        const dos::RunOutcome o = dos::run_command("echo x > ran.txt");
        EXPECT_EQ(o.status, dos::kNoCommandProcessor) << comspec;
        EXPECT_NE(o.reason.find(comspec), std::string::npos) << o.reason;
        EXPECT_FALSE(fs::exists("ran.txt"));
    }
}

TEST_F(DosCommandRunner, AProgramThatCannotBeExecutedIsNotStartedNotFailed) {
    write_file("bin/broken", "#!/nonexistent/interpreter\n");
    fs::permissions("bin/broken", fs::perms::owner_all);
    write_file("RUN.BAT", "broken arg\r\n");
    ScopedEnv path("PATH", path_with(dir_.file("bin")).c_str());
    const dos::RunOutcome o = dos::run_command("run");
    EXPECT_EQ(o.status, dos::kCannotStart);
    EXPECT_NE(o.reason.find("broken"), std::string::npos) << o.reason;
}

TEST_F(DosCommandRunner, ABatchFileRunsByItsNameWithOrWithoutBat) {
    write_stand_in(dir_.file("bin/faxer"), log_);
    ScopedEnv path("PATH", path_with(dir_.file("bin")).c_str());
    ScopedEnv comspec("COMSPEC", "/nonexistent/shell");
    write_file("FAXABC.BAT", "@echo off\r\ncls\r\nfaxer [doc] 5551234\r\n");
    EXPECT_EQ(dos::run_command("faxabc").status, dos::kRan);
    EXPECT_EQ(dos::run_command("FAXABC.BAT").status, dos::kRan);
    EXPECT_EQ(read_file(log_), "faxer|" + dir_.path() + "|[[doc]][5551234]\nfaxer|" + dir_.path() + "|[[doc]][5551234]\n");
}

// A batch in a directory whose name a shell would read as commands: by
// its quoted path, or as the whole command, it goes to the batch runner;
// a batch that is not there is not started. No shell sees any of it.
TEST_F(DosCommandRunner, ABatchPathWithBlanksNeverReachesTheShell) {
    write_stand_in(dir_.file("bin/faxer"), log_);
    ScopedEnv path("PATH", path_with(dir_.file("bin")).c_str());
    ScopedEnv comspec("COMSPEC", "/bin/sh");
    const std::string odd = "x y;touch INJECTED;z";
    fs::create_directories(odd);
    write_file(odd + "/FAXABC.BAT", "@echo off\r\nfaxer sent\r\n");
    const std::string batch = "C:" + dir_.path() + "\\" + odd + "\\FAXABC.BAT";
    EXPECT_EQ(dos::run_command("\"" + batch + "\"").status, dos::kRan);
    EXPECT_EQ(dos::run_command(batch).status, dos::kRan);
    EXPECT_EQ(dos::run_command("\"" + batch.substr(0, batch.size() - 5) + "X.BAT\"").status, dos::kProgramNotFound);
    EXPECT_EQ(read_file(log_), "faxer|" + dir_.path() + "|[sent]\nfaxer|" + dir_.path() + "|[sent]\n");
    EXPECT_FALSE(fs::exists("INJECTED"));
    EXPECT_FALSE(fs::exists(odd + "/INJECTED"));
}

// The loader beside this program runs directly, even without a processor
// (stopping and reloading the engine is tested with the file layer).
TEST_F(DosCommandRunner, TheLoaderRunsAsAProgramWithItsOutputDiscarded) {
    ScopedEnv comspec("COMSPEC", "/nonexistent/shell");
    ASSERT_TRUE(fs::exists(std::string(PELLMARK_BIN_DIR) + "/btrieve")) << "build the btrieve target";
    const dos::RunOutcome o = dos::run_command("btrieve >NUL");
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_FALSE(fs::exists("NUL"));
}

}  // namespace
