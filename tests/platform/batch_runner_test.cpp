// The batch runner on the lines the system writes: echo off, cls, a drive
// change, cd, copy, del and program lines, each program a process with its
// own arguments found on PATH without regard to case or suffix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/commands/batch_runner.h"
#include "platform/commands/program_search.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

class BatchRunner : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("bin");
        fs::create_directories("d/WP");
        fs::create_directories("d/WP/setup");
        log_ = dir_.file("log.txt");
    }
    dos::RunOutcome run(const std::string& bytes) {
        write_file("TEST.BAT", bytes);
        return dos::run_batch_file(dir_.file("TEST.BAT"));
    }
    // Must stay ahead of path_ and drive_, whose initializers call dir_.file(). Members are
    // destroyed in reverse order, so the old environment is back before the directory object goes.
    TempDir dir_;
    ScopedEnv comspec_{"COMSPEC", "/nonexistent/shell"};   // no line may need it
    ScopedEnv path_{"PATH", path_with(dir_.file("bin")).c_str()};
    ScopedEnv drive_{"PELLMARK_DRIVE_D", dir_.file("d").c_str()};
    std::string log_;
};

TEST_F(BatchRunner, RunsAFaxMergeBatchLineByLine) {
    write_stand_in(dir_.file("bin/run-wp.exe"), log_);
    // The exit code 4 is there to be overwritten: FREE-RUN runs later and exits 0, and the batch
    // must report that 0.
    write_stand_in(dir_.file("bin/WP"), log_, 4);
    write_stand_in(dir_.file("FREE-RUN.COM"), log_);
    write_file("d/WP/setup/wp1.set", "setup");
    write_file("d/WP/ALL", "y\n");
    write_file("MERGEABC.TMP", "");
    const std::string here = dir_.path();
    // D: and cd \WP leave the process in d/WP, so the copy's relative names resolve there and the
    // last two programs log that directory. The copy's *.__s keeps the source's stem, turning
    // wp1.set into wp1.__s. Everything after Ctrl-Z is ignored.
    const dos::RunOutcome o = run(
        "@echo off\r\n"
        "run-wp MERGEABC.MAC\r\n"
        "D:\r\n"
        "cd \\WP\r\n"
        "copy setup\\wp1.set setup\\*.__s <D:\\WP\\all >NUL\r\n"
        "WP.EXE  " + here + "/MERGEABC.DOC /m /x\r\n"
        "C:" + here + "\\FREE-RUN\r\n"
        "del " + here + "/mergeabc.tmp\r\n"
        "\x1A" "never run\r\n");
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    EXPECT_EQ(o.exit_code, 0);   // the last program's
    EXPECT_EQ(read_file(log_),
              "run-wp.exe|" + here + "|[MERGEABC.MAC]\n"
              "WP|" + here + "/d/WP|[" + here + "/MERGEABC.DOC][/m][/x]\n"
              "FREE-RUN.COM|" + here + "/d/WP|\n");
    EXPECT_EQ(read_file(dir_.file("d/WP/setup/wp1.__s")), "setup");
    EXPECT_FALSE(fs::exists(dir_.file("MERGEABC.TMP")));
    // The batch's own cd moved this process, so go back before the fixture is torn down.
    fs::current_path(here);
}

TEST_F(BatchRunner, AMissingProgramIsReportedAndTheNextLineStillRuns) {
    write_stand_in(dir_.file("bin/after"), log_, 5);
    const dos::RunOutcome o = run("@echo off\r\nnosuchprogram one two\r\nafter\r\n");
    // Status and exit code come from different lines here: the status keeps the failure of
    // nosuchprogram, while the exit code 5 is that of the later program.
    EXPECT_EQ(o.status, dos::kProgramNotFound);
    EXPECT_NE(o.reason.find("nosuchprogram"), std::string::npos);
    EXPECT_EQ(o.exit_code, 5);
    EXPECT_EQ(read_file(log_), "after|" + dir_.path() + "|\n");
}

TEST_F(BatchRunner, ABatchNamedOnALineTakesOverFromTheRest) {
    write_stand_in(dir_.file("bin/inner"), log_);
    write_stand_in(dir_.file("bin/outer"), log_);
    write_file("NEXT.BAT", "inner\n");
    // A batch named on a line is a jump, not a call: control never comes back to TEST.BAT, so
    // outer must leave nothing in the log.
    run("next\r\nouter\r\n");
    EXPECT_EQ(read_file(log_), "inner|" + dir_.path() + "|\n");
}

// Quotes make one argument of a path with blanks, ';', '<' or '>', on a
// program line, its program's own path and cd; nothing of it is a command.
TEST_F(BatchRunner, QuotedWordsAreOneArgumentEach) {
    // If a shell ever read this name, the semicolons would split it and touch would leave a file
    // INJECTED.
    const std::string odd = "x y;touch INJECTED;z";
    fs::create_directories(odd);
    write_stand_in(dir_.file(odd + "/fax prog"), log_);
    write_stand_in(dir_.file("bin/faxer"), log_);
    const std::string here = dir_.path();
    // The quoted C: path must reach faxer as typed, with drive and backslashes unmapped. An empty
    // pair of quotes still counts as an argument, and a"<b>"c joins into a<b>c without redirecting
    // anything. The last line finds its program in the current directory, because only odd holds
    // it.
    const dos::RunOutcome o = run("@echo off\r\n"
                                  "faxer \"C:" + here + "\\" + odd + "\\FF1\" 5551234 \"\" a\"<b>\"c\r\n"
                                  "cd \"" + odd + "\"\r\n"
                                  "\"fax prog\" \"two words\"\r\n");
    // The batch ended inside odd; the relative names checked below need the starting directory.
    fs::current_path(here);
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    EXPECT_EQ(read_file(log_), "faxer|" + here + "|[C:" + here + "\\" + odd + "\\FF1][5551234][][a<b>c]\n"
                               "fax prog|" + here + "/" + odd + "|[two words]\n");
    EXPECT_FALSE(fs::exists("INJECTED"));
    EXPECT_FALSE(fs::exists(odd + "/INJECTED"));
}

TEST_F(BatchRunner, AnUnreadableBatchIsNotStarted) {
    EXPECT_EQ(dos::run_batch_file(dir_.file("NONE.BAT")).status, dos::kProgramNotFound);
}

TEST(BatchText, LinesDropCrBeforeLfAndEndAtCtrlZ) {
    using V = std::vector<std::string>;
    EXPECT_EQ(dos::dos_text_lines("a\r\nb\nc"), (V{"a", "b", "c"}));
    // The text before Ctrl-Z still counts as a line though no LF ends it. The literal is split
    // because \x1A would otherwise take the c as another hex digit.
    EXPECT_EQ(dos::dos_text_lines("a\r\n\r\nb\x1A" "c\r\n"), (V{"a", "", "b"}));
    // A CR that has no LF right after it is ordinary text and stays in the line.
    EXPECT_EQ(dos::dos_text_lines("x\ry\r\n"), (V{"x\ry"}));
}

TEST(ProgramSearch, CaseAndSuffixDoNotMatterAndTheCurrentDirectoryComesFirst) {
    TempDir dir;
    fs::create_directories("bin");
    fs::create_directories("bin2");
    // PATH is replaced outright, not extended, so no program of the host can turn up; nothing is
    // executed here, so no shell is needed.
    ScopedEnv path("PATH", (dir.file("bin") + ":" + dir.file("bin2")).c_str());
    const std::string log = dir.file("log");
    write_stand_in(dir.file("bin/run-wp.exe"), log);
    write_stand_in(dir.file("bin/wp"), log);
    write_stand_in(dir.file("bin2/Custom.Com"), log);
    write_stand_in(dir.file("bin2/tool"), log);
    write_stand_in(dir.file("tool.exe"), log);
    write_file("bin/plain", "not executable");
    struct Case {
        const char* name;
        std::string found;
    } cases[] = {
        {"RUN-WP", dir.file("bin/run-wp.exe")}, {"wp.EXE", dir.file("bin/wp")},
        {"custom", dir.file("bin2/Custom.Com")}, {"TOOL", "./tool.exe"},
        {"plain", ""},                          {"missing", ""},
        {"BIN2\\CUSTOM.EXE", "bin2/Custom.Com"},
    };
    // TOOL shows the order: ./tool.exe wins over bin2/tool. A suffix in the request need not match
    // the disk, as BIN2\CUSTOM.EXE gives bin2/Custom.Com, and a file without execute permission
    // counts as not found.
    for (const Case& c : cases) EXPECT_EQ(dos::find_program(c.name), c.found) << c.name;
    EXPECT_EQ(dos::program_base_name("C:\\BIN\\btrieve.exe"), "BTRIEVE");
}

}  // namespace
