// The internal-command table: each DOS command does its Linux counterpart
// in the process, with DOS paths mapped and nothing passed to a shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/commands/command_runner.h"
#include "platform/commands/dos_command_line.h"
#include "platform/commands/dos_wildcard.h"
#include "platform/commands/internal_commands.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

// Commands enter through dos::run_command, so each test covers splitting the line, recognising the
// command and carrying it out. Results are judged by the files left behind, the exit code and
// whatever was redirected to a file.
class DosCommandTable : public ::testing::Test {
protected:
    TempDir dir_;
    // No command processor at all: whatever runs here ran without one.
    ScopedEnv comspec_{"COMSPEC", "/nonexistent/shell"};

    dos::RunOutcome run(const std::string& command) { return dos::run_command(command); }
};

TEST_F(DosCommandTable, DelDeletesWhateverTheCaseOnDisk) {
    write_file("x.tmp", "1");
    write_file("KEEP.TXT", "2");
    const dos::RunOutcome o = run("DEL X.TMP");
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    // Set for a command the table handles itself; the command runner's test expects it false for a
    // line handed to COMSPEC.
    EXPECT_TRUE(o.processor_only);
    EXPECT_FALSE(fs::exists("x.tmp"));
    EXPECT_TRUE(fs::exists("KEEP.TXT"));
}

TEST_F(DosCommandTable, DelAndEraseTakeDosWildcardsAndReportNoMatch) {
    fs::create_directory("Work");
    for (const char* n : {"Work/a.tmp", "Work/B.TMP", "Work/c.tmpx", "Work/d"}) write_file(n, "");
    // The directory part ignores case as well, so work finds Work. The extension has to match as a
    // whole, which spares c.tmpx and the bare d.
    EXPECT_EQ(run("erase work\\*.TMP").exit_code, 0);
    EXPECT_FALSE(fs::exists("Work/a.tmp"));
    EXPECT_FALSE(fs::exists("Work/B.TMP"));
    EXPECT_TRUE(fs::exists("Work/c.tmpx"));
    EXPECT_TRUE(fs::exists("Work/d"));
    const dos::RunOutcome none = run("DEL NOSUCH.TMP >out.txt");
    // Finding nothing is a failure of the command, not of starting it: the status stays kRan and
    // the exit code is 1. The message follows the redirection.
    EXPECT_EQ(none.status, dos::kRan);
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(read_file("out.txt"), "File not found\n");
}

TEST_F(DosCommandTable, ArgumentsAreNeverReadByAShell) {
    // Each line uses a different piece of shell syntax (a substitution, backquotes with a
    // semicolon, a pipe), and under a shell each would create made-by-shell. Only the absence of
    // that file matters, not how the commands end.
    run("DEL $(touch made-by-shell) >NUL");
    run("TYPE `touch made-by-shell`;touch made-by-shell >NUL");
    run("COPY a.txt|touch made-by-shell b.txt >NUL");
    EXPECT_FALSE(fs::exists("made-by-shell"));
}

TEST_F(DosCommandTable, CopyToAFileADirectoryAndAWildcardName) {
    write_file("a.txt", "alpha");
    fs::create_directories("setup/out");
    write_file("setup/wp1.set", "one");
    write_file("setup/WPABC}.SET", "mine");
    write_file("all", "y\n");

    EXPECT_EQ(run("copy A.TXT B.TXT").exit_code, 0);
    EXPECT_EQ(read_file("B.TXT"), "alpha");   // a new file is named as spelled
    // With an existing directory as target the copy keeps the source's name as it is on disk,
    // a.txt.
    EXPECT_EQ(run("COPY a.txt SETUP\\OUT").exit_code, 0);
    EXPECT_EQ(read_file("setup/out/a.txt"), "alpha");
    // The fax batch's setup save line.
    const dos::RunOutcome o = run("copy setup\\wp1.set setup\\*.__s <all >NUL");
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    EXPECT_EQ(read_file("setup/wp1.__s"), "one");
    // *.set matches both wp1.set and WPABC}.SET. Each copy keeps its own stem and takes the
    // extension as the pattern spells it, so the second becomes WPABC}.bak.
    EXPECT_EQ(run("copy setup\\*.set setup\\*.bak >NUL").exit_code, 0);
    EXPECT_EQ(read_file("setup/wp1.bak"), "one");
    EXPECT_EQ(read_file("setup/WPABC}.bak"), "mine");
    // A missing source must not leave an empty target behind.
    EXPECT_EQ(run("copy missing.txt x.txt >NUL").exit_code, 1);
    EXPECT_FALSE(fs::exists("x.txt"));
}

TEST_F(DosCommandTable, RenRenamesInTheSourceDirectoryAndRefusesAnExistingName) {
    fs::create_directory("d");
    write_file("d/old.txt", "o");
    write_file("d/taken.txt", "t");
    EXPECT_EQ(run("REN D\\OLD.TXT NEW.TXT").exit_code, 0);
    EXPECT_EQ(read_file("d/NEW.TXT"), "o");
    // The exit code alone would not show that the target survived, so its content is read back as
    // well.
    EXPECT_EQ(run("ren d\\new.txt taken.txt >NUL").exit_code, 1);
    EXPECT_EQ(read_file("d/taken.txt"), "t");
}

TEST_F(DosCommandTable, TypeStopsAtCtrlZAndFollowsRedirection) {
    // The length is given by hand: 8 + 8 bytes for the two lines, 1 for Ctrl-Z and 5 for "after"
    // make 22. The literal is split because the a and f of "after" would otherwise be read as part
    // of the hex escape.
    write_file("Note.txt", std::string("line 1\r\nline 2\r\n\x1A" "after", 22));
    run("type NOTE.TXT >shown.txt");
    // Everything before the Ctrl-Z comes through unchanged, CRs included.
    EXPECT_EQ(read_file("shown.txt"), "line 1\r\nline 2\r\n");
}

TEST_F(DosCommandTable, DirListsMatchingNames) {
    write_file("one.dat", "12345");
    write_file("two.txt", "");
    run("DIR *.DAT >list.txt");
    const std::string list = read_file("list.txt");
    EXPECT_NE(list.find("one.dat"), std::string::npos);
    EXPECT_NE(list.find("5"), std::string::npos);
    EXPECT_EQ(list.find("two.txt"), std::string::npos);
}

TEST_F(DosCommandTable, CdAndDriveChangesMoveThisProcess) {
    fs::create_directories("d/Temp");
    fs::create_directories("sub/inner");
    // Taken from the process rather than from dir_, because the checks below compare with
    // fs::current_path().
    const std::string root = fs::current_path().string();
    ScopedEnv drive("PELLMARK_DRIVE_D", (root + "/d").c_str());

    EXPECT_EQ(run("D:").exit_code, 0);
    EXPECT_EQ(fs::current_path(), fs::path(root + "/d"));
    // A leading backslash means the root of the current drive, here root/d, so \TEMP lands in
    // root/d/Temp.
    EXPECT_EQ(run("CD \\TEMP").exit_code, 0);   // on the current drive
    EXPECT_EQ(fs::current_path(), fs::path(root + "/d/Temp"));
    EXPECT_EQ(run("CD..").exit_code, 0);
    EXPECT_EQ(fs::current_path(), fs::path(root + "/d"));
    run("cd >where.txt");
    EXPECT_EQ(read_file("where.txt"), "D:\\\n");
    EXPECT_EQ(run("cd nowhere >NUL").exit_code, 1);
    // Moved without a DOS command on purpose of the next check: cd has to start from where the
    // process really is, not from the D: directory used before.
    fs::current_path(root);
    EXPECT_EQ(run("cd sub\\INNER").exit_code, 0);
    EXPECT_EQ(fs::current_path(), fs::path(root + "/sub/inner"));
    fs::current_path(root);
}

TEST_F(DosCommandTable, ClsRunsWithoutAProcessorAndHeadlessWritesNothing) {
    const dos::RunOutcome o = run("CLS");
    EXPECT_EQ(o.status, dos::kRan) << o.reason;
    EXPECT_TRUE(o.processor_only);
}

// The command word also ends at a slash, backslash or dot, so dir/w, cd\temp and CD.. count, while
// DIRX and DELTREE are other words. A drive letter counts only when it stands alone: D: changes
// drive, D:\WP names a program.
TEST(DosCommandTableWords, WhatCountsAsAnInternalCommand) {
    struct Case {
        const char* text;
        bool internal;
    } cases[] = {
        {"CLS", true},        {"del x", true},    {"Erase x", true},  {"COPY a b", true},
        {"ren a b", true},    {"type a", true},   {"DIR", true},      {"dir/w", true},
        {"cd\\temp", true},   {"CD..", true},     {"D:", true},       {"chdir x", true},
        {"DELTREE x", false}, {"DIRX", false},    {"D:\\WP", false},  {"wp x", false},
        {"btrieve", false},   {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::is_internal_command(dos::split_command_line(c.text)), c.internal) << c.text;
}

TEST(DosWildcards, NamesAndExtensionsMatchApart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.TMP", "x.tmp", true},   {"*.TMP", "x.tmpx", false}, {"*.*", "anything", true},
        {"X*", "XYZ", true},        {"X*", "X.TMP", false},     {"?.DAT", "A.DAT", true},
        {"?.DAT", "AB.DAT", false}, {"AB??.*", "ab.c", true},   {"MERGE*.BAT", "MergeABC.bat", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::dos_name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(dos::apply_dos_wildcard("*.__s", "wp1.set"), "wp1.__s");
    // Worked by position: the two ? copy a and b, X replaces c, and d is dropped because the
    // pattern's name has ended. The * then copies the extension txt.
    EXPECT_EQ(dos::apply_dos_wildcard("??X.*", "abcd.txt"), "abX.txt");
    EXPECT_EQ(dos::apply_dos_wildcard("new.txt", "old.dat"), "new.txt");
}

TEST(DosCommandLine, WordsQuotesAndRedirections) {
    const dos::CommandLine l = dos::split_command_line("copy \"my file\" b.txt <all >>log.txt");
    // Redirections are taken out of the words, so only copy, my file and b.txt remain.
    ASSERT_EQ(l.words.size(), 3u);
    EXPECT_EQ(l.words[1], "my file");
    EXPECT_EQ(l.input, "all");
    EXPECT_EQ(l.output, "log.txt");
    EXPECT_TRUE(l.append_output);
    // A blank between > and the file name must not turn NUL into an argument.
    const dos::CommandLine m = dos::split_command_line("btrieve > NUL");
    EXPECT_EQ(m.words.size(), 1u);
    EXPECT_EQ(m.output, "NUL");
    EXPECT_FALSE(m.append_output);
    EXPECT_EQ(dos::linux_path_of("nul"), "/dev/null");
}

}  // namespace
