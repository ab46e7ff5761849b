// taskrun's command-line words, as a table of lines and what the run
// settings hold afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/settings/run_settings.h"
#include "tasks/command_line.h"

namespace {

struct Parsed {
    CommandWords words;
    RunSettings settings;
};

Parsed parse(std::vector<std::string> args) {
    reset_run_settings();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    p.words = scan_command_line(static_cast<int>(argv.size()), argv.data());
    take_command_line_values(p.words, argv.data());
    take_password_word(p.words, argv.data());
    p.settings = run_settings();
    return p;
}

TEST(CommandLine, WordsAndValues) {
    struct Case {
        std::vector<std::string> args;
        const char* database;
        const char* task_list;
        const char* user_code;
        const char* password;
    };
    const Case cases[] = {
        {{"taskrun", "DB DEMO", "OP WEEKLY", "UI ANN", "PW DEMO"}, "DEMO      ", "WEEKLY    ", "ANN ", "DEMO"},
        // lower case is recognised and upper-cased, the password too
        {{"taskrun", "db demo", "pw secret"}, "DEMO      ", "", "", "SECR"},
        // quotes inside a value go; long values are cut
        {{"taskrun", "DB \"MY\"DB", "UI ANNA", "OP A_VERY_LONG_NAME"}, "MYDB      ", "A_VERY_LON", "ANN ", ""},
        // the prefix without its blank is no word; with nothing after it, a blank value
        {{"taskrun", "DBDEMO", "DB "}, "          ", "", "", ""},
        // the last of two words counts
        {{"taskrun", "DB ONE", "DB TWO"}, "TWO       ", "", "", ""},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_STREQ(p.settings.database_name, c.database) << c.args[1];
        EXPECT_STREQ(p.settings.task_list_name, c.task_list) << c.args[1];
        EXPECT_STREQ(p.settings.user_code, c.user_code) << c.args[1];
        EXPECT_STREQ(p.settings.password, c.password) << c.args[1];
    }
}

TEST(CommandLine, SwitchesAndWordIndexes) {
    Parsed p = parse({"taskrun", "/n", "UI ANN", "/C"});
    EXPECT_EQ(p.words.multi_user, 1);
    EXPECT_EQ(p.words.user, 2);
    EXPECT_TRUE(p.words.company);
    EXPECT_EQ(p.words.database, -1);
    EXPECT_EQ(p.words.task_list, -1);
    Parsed q = parse({"taskrun"});
    EXPECT_EQ(q.words.multi_user, -1);
    EXPECT_FALSE(q.words.company);
    // A program started by a path under /check or /nfs is still single-user
    // and on the contact lists.
    for (const char* own : {"/check/bin/taskrun", "/nfs/bin/taskrun", "DB X"}) {
        Parsed r = parse({own, "OP WEEKLY"});
        EXPECT_FALSE(r.words.company) << own;
        EXPECT_EQ(r.words.multi_user, -1) << own;
        EXPECT_EQ(r.words.database, -1) << own;
        EXPECT_EQ(r.words.task_list, 1) << own;
    }
}

}  // namespace
