// The swap-out runner's interface on Linux: its command text, results,
// options and vector rules, with nothing parked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "lib/dos/swap_runner.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(SwapRunner, TheCommandTextStopsAtCrDropsLineFeedsAndIsCutTo123) {
    // Traced through: the line feed vanishes, the backslash stays, and the carriage return ends
    // the text before "rest", leaving "dir c:\". A null command gives empty text rather than a
    // failure.
    char out[200];
    swap_command_text("dir\n c:\\\rrest", out, sizeof out);
    EXPECT_STREQ(out, "dir c:\\");
    const std::string longer(150, 'y');
    swap_command_text(longer.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(kSwapCommandChars, 'y'));
    swap_command_text(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST(SwapRunner, ResultsAreTheProgramsExitCodeOr0FFFFh) {
    TempDir dir;
    ScopedEnv comspec("COMSPEC", nullptr);
    EXPECT_EQ(run_swapped("KVEXABC", 0, "exit 3"), kSwapOk);
    EXPECT_EQ(get_swap_result(), 3);
    EXPECT_STREQ(swap_failure_reason(), "");
    EXPECT_EQ(run_swapped("KVEXABC", 0, "CLS"), kSwapOk);
    // CLS has no program of its own to return an exit code, so the result is the fixed value
    // instead.
    EXPECT_EQ(get_swap_result(), kSwapProcessorOnly);
    EXPECT_FALSE(fs::exists("KVEXABC"));
}

// The result here equals the one CLS gives after a good run, so a caller can tell the two apart by
// the return value of run_swapped, not by get_swap_result.
TEST(SwapRunner, AMissingProcessorIsCode6AndRunsNothing) {
    TempDir dir;
    ScopedEnv comspec("COMSPEC", "/nonexistent/command.com");
    EXPECT_EQ(run_swapped("KVEXABC", 0, "touch ran"), kSwapNoCommandProcessor);
    EXPECT_EQ(get_swap_result(), kSwapProcessorOnly);
    EXPECT_NE(std::string(swap_failure_reason()).find("/nonexistent/command.com"), std::string::npos);
    EXPECT_FALSE(fs::exists("ran"));
}

TEST(SwapRunner, TheRestoreDirectoryOptionUndoesTheCommandsCd) {
    TempDir dir;
    fs::create_directory("sub");
    const fs::path here = fs::current_path();
    set_swap_restore_directory_flag(1);
    // "CD SUB" reaches the directory "sub", and with the flag at 0 the change carries over into
    // the calling process.
    run_swapped("KVEXABC", 0, "CD SUB");
    EXPECT_EQ(fs::current_path(), here);
    set_swap_restore_directory_flag(0);
    run_swapped("KVEXABC", 0, "CD SUB");
    EXPECT_EQ(fs::current_path(), here / "sub");
    // The working directory belongs to the whole process, so the second CD would otherwise outlast
    // this check.
    fs::current_path(here);
}

TEST(SwapRunner, TheEnvironmentListReplacesTheChildsEnvironment) {
    TempDir dir;
    ScopedEnv comspec("COMSPEC", nullptr);
    // The null entry ends the list. PATH has to be in it because nothing is inherited, which the
    // absent HOME proves.
    const char* list[] = {"PATH=/usr/bin:/bin", "ONLY=this", nullptr};
    set_swap_environment(list);
    run_swapped("KVEXABC", 0, "env > env.txt");
    // The setting stays in force from one call to the next, so it is cleared before the local
    // array goes away.
    set_swap_environment(nullptr);
    const std::string env = read_file("env.txt");
    EXPECT_NE(env.find("ONLY=this"), std::string::npos);
    EXPECT_EQ(env.find("HOME="), std::string::npos);
}

TEST(SwapRunner, VectorRulesFollowTheTableAndIgnoreBadArguments) {
    // The flags do not follow contiguous ranges: 0x21 has 0x31 although it lies between 0x00 and
    // 0x24, which both have 0x14.
    struct Case {
        int vector;
        uint16_t flag;
    } defaults[] = {{0x00, 0x14}, {0x24, 0x14}, {0x05, 0x11}, {0x3F, 0x11}, {0x09, 0x31},
                    {0x21, 0x31}, {0x68, 0x31}, {0x47, 0x10}, {0xFF, 0x10}};
    for (const Case& c : defaults) EXPECT_EQ(vector_flag(c.vector), c.flag) << c.vector;
    set_vector_flag(0x60, 0x08);
    EXPECT_EQ(vector_flag(0x60), 0x08);
    set_vector_flag(0x60, 0x40);    // a run bit: ignored
    set_vector_flag(256, 0x01);     // no such vector: ignored
    EXPECT_EQ(vector_flag(0x60), 0x08);
    set_vector_flag(0x60, 0x10);
    EXPECT_EQ(take_flagged_vector(), -1);   // a child process cannot change our vectors
}

}  // namespace
