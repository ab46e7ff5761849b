// compdesk's start-up and end as the menu program meets them: the comm
// file that is missing, short or not named, and the comm files the sample
// builder writes for the demo's users.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "desk/comm_block.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Each test gets its own demo database, built in a new temporary directory, so comm files that one
// test writes or makes the program create never reach another.
class CompdeskStartup : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp_.file("db"), &errors), 0)
            << (errors.empty() ? "" : errors[0]);
    }
    // Runs in the database directory, so a bare name such as NEW.CMM is found there. The optional
    // keeps "no keys given" apart from an empty key script.
    RunResult compdesk(std::vector<std::string> args, std::optional<std::string> keys = std::nullopt) {
        RunRequest r;
        r.program = "compdesk";
        r.args = std::move(args);
        r.directory = tmp_.file("db");
        r.keys = std::move(keys);
        return run_program(r);
    }
    TempDir tmp_{false};
};

TEST_F(CompdeskStartup, ACommFileThatCannotServeEndsAtOnceWithItsOwnCode) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // -2 marks a case with no file to prepare or examine: DEMO is a directory, and the last
        // case has no path at all.
        int size;             // the file before; -1: none
        const char* row20;    // "" when nothing is shown
    };
    // The two wrong sizes lie on either side of the full 2752 bytes: 2751 + 1 and 2754 - 2.
    const Case cases[] = {
        {"missing", {"NEW.CMM"}, -1, "comm file is not right size"},
        {"one byte short", {"SHORT.CMM"}, 2751, "comm file is not right size"},
        {"two bytes long", {"LONG.CMM"}, 2754, "comm file is not right size"},
        {"a directory", {"DEMO"}, -2, "comm file cannot be opened: Is a directory"},
        {"not named", {}, -2, "comm file cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.args.empty() ? "" : tmp_.file("db/" + c.args[0]);
        if (c.size >= 0) write_file(path, std::string(static_cast<size_t>(c.size), 'x'));
        RunResult r = compdesk(c.args, "");
        EXPECT_EQ(r.exit_code, 10) << r.describe();
        EXPECT_NE(r.err.find("the comm file cannot be used"), std::string::npos) << r.err;
        // The reason too, where a run without a screen keeps it.
        EXPECT_NE(r.err.find(std::string("compdesk: ") + c.row20), std::string::npos) << r.err;
        EXPECT_NE(r.last_screen().trimmed(20).find(c.row20), std::string::npos) << r.last_screen().text();
        // This must come before the stat: with no name the path is empty, stat fails, and the
        // ASSERT would end the whole test.
        if (c.size == -2) continue;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, c.size < 0 ? 0 : c.size);   // never written
        // Only here did the run itself create the file, empty, so only here is the mode the
        // program's doing.
        if (c.size < 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

TEST_F(CompdeskStartup, WithoutMemoryForTheFormBlockNothingIsDone) {
    RunRequest r;
    r.program = "compdesk_without_memory";
    r.args = {"NEW.CMM"};
    r.directory = tmp_.file("db");
    r.keys = "";
    RunResult run = run_program(r);
    EXPECT_EQ(run.exit_code, 5) << run.describe();
    // The missing-file case above shows that opening creates an empty file, so its absence proves
    // the run ended before the open.
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/NEW.CMM")));   // not even opened
}

TEST_F(CompdeskStartup, TheDemoHasAPrivateCommFilePerUser) {
    for (const char* user : {"ANN", "BOB", "CAT"}) {
        const std::string path = tmp_.file(std::string("db/") + user + ".CMM");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << user;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << user;
        const std::string bytes = read_file(path);
        // Checked before the memcpy, which would read past the end of a shorter string.
        ASSERT_EQ(bytes.size(), kCommBlockSize) << user;
        CommBlock b{};
        std::memcpy(&b, bytes.data(), sizeof b);
        EXPECT_EQ(std::string(b.database_name, 10), "DEMO      ");
        EXPECT_EQ(std::string(b.user_code, 3), user);
        // Each desk its own list, all in multi-user mode: the three run side by side.
        const std::string u = user;
        // Keys fill ten bytes, padded with NULs: DESKDAY is 7 + 3. The length is passed below
        // because a plain conversion would stop at the first NUL.
        const char* list = u == "CAT" ? "DESKTEAM\0\0" : u == "BOB" ? "DESKCALLS\0" : "DESKDAY\0\0\0";
        EXPECT_EQ(std::string(b.task_list_key, 10), std::string(list, 10));
        EXPECT_EQ(b.multi_user, 2);
        EXPECT_EQ(std::string(b.data_dir, 4), "DEMO");
        EXPECT_EQ(b.company_file, 'Y');
        EXPECT_EQ(std::string(b.printer_form, 7), std::string("******\0", 7));
        // The background colour goes in the attribute's high four bits: background 1 gives 16.
        EXPECT_EQ(b.clear_attribute, b.colours[4] * 16);
        EXPECT_EQ(std::string(b.contact_key_setup.key, 6), "05DEMO");
    }
}

}  // namespace
