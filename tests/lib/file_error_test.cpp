// The fatal file-error report: statuses that go back, and the report that
// ends the program after Esc or X.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/fatal/program_end.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tests/support/screen_cells.h"

namespace {

// The end a program puts in place at start.
[[noreturn]] void exit_process(int code) { std::exit(code); }

TEST(FileError, HandledStatusesComeBackAndClearTheSystemError) {
    reset_text_screen();
    for (int16_t status : {-1, 0, 4, 9, 84}) {
        errno = ENOENT;
        EXPECT_EQ(check_file_error("read", 3, status), status);
        EXPECT_EQ(errno, 0);
    }
    EXPECT_EQ(screen_text(22), std::string(80, ' '));   // the screen is untouched
}

TEST(FileError, OtherStatusesReportAndExitWithTheirOwnCodeAfterEscOrX) {
    for (const char* keys : {"Esc", "\"a\" Enter \"X\"", "\"x\""}) {
        EXPECT_EXIT(
            {
                set_program_end(exit_process);
                keyboard_use_script(keys);
                check_file_error("insert", 0, 5);
            },
            ::testing::ExitedWithCode(kFileErrorExitCode), "")
            << keys;
    }
    EXPECT_NE(kFileErrorExitCode, 0);
}

// A program that put no end in place is not ended with 0 (nor any other
// code a script could take for its own).
TEST(FileError, WithoutTheProgramsEndTheReportAborts) {
    EXPECT_EXIT(
        {
            set_program_end(nullptr);
            keyboard_use_script("Esc");
            check_file_error("insert", 0, 5);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST(FileError, ReportWaitsForAKey) {
    EXPECT_EXIT(
        {
            set_program_end(exit_process);
            keyboard_use_script("\"a\"");
            check_file_error("open p1.dat", 0, 12);
        },
        ::testing::ExitedWithCode(66), "key script ended");
}

}  // namespace
