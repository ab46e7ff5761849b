// taskrun with words missing from its command line: the interactive
// log-in, the "Databases" pick and the task-list prompt with its F7 list,
// run with the scripted keyboard on the demo database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// MARK leaves a mark so a test can tell that it ran; DAN's password is
// stored in lower case.
const char* kMarks = R"(
users:
  - {id: DAN, name: "Dan Lowe", password: abcd}
task_lists:
  - name: MARK
    description: "Leaves a mark"
    selection: A
    no_sort_file: true
    steps:
      - {type: DOS, command: "echo mark >> LOG"}
)";

class LoginPrompts : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kMarks;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    RunResult taskrun(std::vector<std::string> args, std::string keys) {
        RunRequest r;
        r.program = "taskrun";
        r.args = std::move(args);
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        return run_program(r);
    }
    std::string log() const { return read_file(tmp_.file("db/LOG")); }
    // Deletes MENU.SYS's user table 0 or 1 (key: the table number's two bytes).
    void drop_user_table(int table) {
        const std::string old = std::filesystem::current_path();
        std::filesystem::current_path(tmp_.file("db"));
        init_file_table();
        int h = 0;
        ASSERT_EQ(open_file(&h, "MENU.SYS", kModeNormal), 0);
        const char key[2] = {static_cast<char>(table), 0};
        EXPECT_EQ(delete_record(h, key), 0);
        close_all_files();
        std::filesystem::current_path(old);
    }
    TempDir tmp_{false};
};

bool any_screen_holds(const RunResult& r, const std::string& text) {
    for (const ScreenDump& s : r.screens)
        if (s.contains(text)) return true;
    return false;
}

TEST_F(LoginPrompts, NoWordsAsksForUserDatabaseAndTaskListInThatOrder) {
    // A full field ends its edit; lower case is typed as upper case. Keys
    // are waiting while a list fills, so it pauses at its first line: the
    // waiting key is dropped and the next answers; A is the one database.
    RunResult r = taskrun({}, R"("ann" "demo" "x" "x" "A" "MARK" Enter)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
    ASSERT_FALSE(r.screens.empty());
    EXPECT_NE(r.screens[0].row(10).find("Enter your user id:"), std::string::npos) << r.screens[0].text();
    EXPECT_TRUE(any_screen_holds(r, "Ann Marsh"));
    // The password shows as stars and is never on any screen.
    bool stars = false;
    for (const ScreenDump& s : r.screens) {
        stars = stars || s.cells(12, 31, 3) == "***";
        EXPECT_EQ(s.row(12).find("DEMO"), std::string::npos) << s.text();
    }
    EXPECT_TRUE(stars) << r.describe();
    EXPECT_TRUE(any_screen_holds(r, "Databases"));
    EXPECT_TRUE(any_screen_holds(r, "Harbourside Office Supply"));
    EXPECT_TRUE(any_screen_holds(r, "Task:"));
}

TEST_F(LoginPrompts, RefusedLogInsEndWithExitCodeTwo) {
    struct Case {
        const char* keys;
        const char* why;
    };
    const Case cases[] = {
        {R"("ann" "x" Enter "y" Enter "z" Enter)", "three wrong passwords"},
        {R"("zzz" "yyy" Enter)", "two unknown ids and a blank one"},
        {R"("cat" "cat" "cat")", "a user of table 1 only"},
        {R"("dan" "abcd" "abcd" "abcd")", "a stored lower-case password"},
        {"Esc", "Esc at the user id"},
        {R"("ann" Esc)", "Esc at the password"},
    };
    for (const Case& c : cases) {
        RunResult r = taskrun({"DB DEMO", "OP MARK"}, c.keys);
        EXPECT_EQ(r.exit_code, 2) << c.why << r.describe();
    }
    EXPECT_EQ(log(), "");
}

TEST_F(LoginPrompts, TheRightPasswordOnTheThirdTryLogsIn) {
    RunResult r = taskrun({"DB DEMO", "OP MARK"}, R"("bob" "x" Enter "y" Enter "sale")");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
}

TEST_F(LoginPrompts, TheCommandLineMatchesAStoredLowerCasePassword) {
    RunResult r = taskrun({"UI dan", "PW abcd", "DB DEMO", "OP MARK"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
}

TEST_F(LoginPrompts, WithoutAnyUserTableNoLogInIsAsked) {
    drop_user_table(0);
    drop_user_table(1);
    RunResult r = taskrun({"DB DEMO", "OP MARK"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
}

TEST_F(LoginPrompts, ATableOneWithoutTableZeroLetsNobodyInUnasked) {
    drop_user_table(0);
    RunResult r = taskrun({"DB DEMO", "OP MARK"}, "");
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(log(), "");
}

TEST_F(LoginPrompts, ACommandLineIdThatNamesAnotherDirectoryIsRefused) {
    for (const char* id : {"UI ../", "UI A/B", "UI ..", "UI C:X"}) {
        RunResult r = taskrun({id, "PW DEMO", "DB DEMO", "OP MARK"}, "");
        EXPECT_EQ(r.exit_code, 4) << id << r.describe();
    }
    EXPECT_EQ(log(), "");
}

TEST_F(LoginPrompts, TheDatabasePickLeftWithEscEndsTheRun) {
    RunResult r = taskrun({"UI ANN", "PW DEMO", "OP MARK"}, R"("x" Esc "x")");
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(log(), "");
}

TEST_F(LoginPrompts, TheTaskListPromptTakesOnlyAListThatExists) {
    // With "DB " and no "OP " the database's task file is found at once.
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO"}, R"("NOSUCH" Enter Esc)");
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    r = taskrun({"UI ANN", "PW DEMO", "DB DEMO"}, R"(Enter "MARK" Enter)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
    // Company lists with "/C": a contact list's name is not taken.
    r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "/C"}, R"("MARK" Enter Esc)");
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    r = taskrun({"UI ANN", "PW DEMO", "DB DEMO", "/C"}, R"("COMPANIES" Enter)");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n");
}

TEST_F(LoginPrompts, F7ListsTheTaskListsThatBeginWithTheTypedText) {
    // "W" lists WAITDEMO and WEEKLY; Esc leaves the list and "W" is no list.
    // A key waiting before a line is dropped and the list asks; a key that
    // is not a letter of the page starts a new page. So each line here has
    // a page of its own.
    RunResult r = taskrun({"UI ANN", "PW DEMO", "DB DEMO"}, R"("W" F7 "x" "x" "x" "x" Esc Esc)");
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    std::vector<std::string> firsts;
    for (const ScreenDump& s : r.screens)
        if (s.cells(4, 2, 2) == "A " && (firsts.empty() || firsts.back() != s.row(4))) firsts.push_back(s.row(4));
    ASSERT_EQ(firsts.size(), 2u) << r.describe();
    EXPECT_NE(firsts[0].find("A WAITDEMO"), std::string::npos) << firsts[0];
    EXPECT_NE(firsts[0].find("Wait until a time of day"), std::string::npos) << firsts[0];
    EXPECT_NE(firsts[1].find("A WEEKLY"), std::string::npos) << firsts[1];
    // At the end of the list a letter chooses, and the name is taken at once.
    r = taskrun({"UI ANN", "PW DEMO", "DB DEMO"}, R"("MAR" F7 "x" "x" "a")");
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(log(), "mark\n") << r.describe();
}

}  // namespace
