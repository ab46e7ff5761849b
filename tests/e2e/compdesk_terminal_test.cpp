// compdesk on a real terminal in tmux, as a user starts it on the demo:
// the desk list's screens in the user's colours (the pause text in the
// error colour, the frame with its line characters in the frame colour
// and the desk's name in the bottom border), and the end that writes the
// comm file back; and a window too small for the screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/comm_block.h"
#include "tests/support/pane_colours.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tools/sampledb/sampledb.h"

namespace {

using Colours = PaneColours;

class CompdeskInTmux : public ::testing::TestWithParam<const char*> {};

TEST_P(CompdeskInTmux, TheDeskListShowsItsScreensInTheUsersColours) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir tmp(false);
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp.file("db"), &errors), 0);
    const std::string before = read_file(tmp.file("db/ANN.CMM"));
    TmuxSession desk("cd " + shell_quote(tmp.file("db")) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=" +
                     GetParam() + " LC_ALL=C.UTF-8 " + shell_quote(program_path("compdesk")) + " ANN.CMM");

    // The selection over every company ends with its question.
    ASSERT_TRUE(desk.wait_for_screen("Press any key to continue")) << desk.capture();
    EXPECT_NE(desk.capture().find("Running Task List: DESKDAY"), std::string::npos) << desk.capture();
    desk.send("Enter");

    // Ann's colours: error 12 (bright red) on background 1 (blue).
    ASSERT_TRUE(desk.wait_for_screen("Good morning.")) << desk.capture();
    const std::string pause = desk.capture_with_colours();
    EXPECT_EQ(colours_of(pause, 10, "Good morning."), (Colours{12, 1})) << pane_row(pause, 10);
    desk.send("Enter");

    // The company screen in the desk's frame: line characters in the frame
    // colour 11 (bright cyan), the empty screen's key bar.
    ASSERT_TRUE(desk.wait_for_screen("F7 Find Compny")) << desk.capture();
    const std::string frame = desk.capture();
    EXPECT_EQ(pane_row(frame, 0).substr(0, 12), "┌───");
    EXPECT_NE(pane_row(frame, 3).find("├───"), std::string::npos) << frame;
    EXPECT_NE(pane_row(frame, 24).find("└───"), std::string::npos) << frame;
    EXPECT_NE(pane_row(frame, 24).find("─ Company Desk ─"), std::string::npos) << frame;
    EXPECT_NE(pane_row(frame, 1).find("Company"), std::string::npos) << frame;
    EXPECT_NE(pane_row(frame, 4).find("Companies:         73"), std::string::npos) << frame;
    EXPECT_NE(pane_row(frame, 22).find("F3 Add Company F4 Contacts"), std::string::npos) << frame;
    const std::string coloured = desk.capture_with_colours();
    EXPECT_EQ(colours_of(coloured, 0, "┌───"), (Colours{11, 1})) << coloured;
    EXPECT_EQ(colours_of(coloured, 24, "─ Company Desk"), (Colours{11, 1})) << coloured;
    desk.send("Escape");

    // The end: keep the selection? N; then the comm file goes back.
    ASSERT_TRUE(desk.wait_for_screen("Keep the selection file")) << desk.capture();
    desk.send("N");
    EXPECT_EQ(desk.wait_for_exit(), 0) << desk.capture();
    EXPECT_FALSE(std::filesystem::exists(tmp.file("db/DEMO/ANNP8.SRT")));
    EXPECT_EQ(read_file(tmp.file("db/ANN.CMM")), before);   // nothing of compdesk's changed
    struct stat st {};
    ASSERT_EQ(stat(tmp.file("db/ANN.CMM").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A window smaller than the screen says what it needs instead of cutting
// the screen off, and the screen comes back whole when the window grows.
TEST(CompdeskWindowSize, ASmallWindowIsToldTheSizeNeededAndTheScreenComesBackWhenItGrows) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir tmp(false);
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp.file("db"), &errors), 0);
    TmuxSession desk("cd " + shell_quote(tmp.file("db")) +
                     " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=xterm-256color LC_ALL=C.UTF-8 " +
                     shell_quote(program_path("compdesk")) + " ANN.CMM");
    ASSERT_TRUE(desk.wait_for_screen("Press any key to continue")) << desk.capture();
    desk.tmux("resize-window -t p -x 60 -y 20");
    ASSERT_TRUE(desk.wait_for_screen("needs a window of 80 columns and 25 rows")) << desk.capture();
    EXPECT_EQ(desk.capture().find("Running Task List"), std::string::npos) << desk.capture();
    desk.tmux("resize-window -t p -x 80 -y 25");
    ASSERT_TRUE(desk.wait_for_screen("Running Task List: DESKDAY")) << desk.capture();
    EXPECT_EQ(desk.capture().find("needs a window"), std::string::npos) << desk.capture();
    EXPECT_NE(desk.capture().find("Press any key to continue"), std::string::npos) << desk.capture();
}

// A desk that ends with a message at a terminal: shown in a box, and once
// the terminal is given back, written where it stays readable.
TEST(CompdeskAtATerminal, TheMessageARunEndsWithStaysReadable) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir tmp(false);
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp.file("db"), &errors), 0);
    // Bob's desk in single-user mode, beside Ann's multi-user one.
    std::string bytes = read_file(tmp.file("db/BOB.CMM"));
    CommBlock b{};
    std::memcpy(&b, bytes.data(), sizeof b);
    b.multi_user = 1;
    write_file(tmp.file("db/ALONE.CMM"), std::string(reinterpret_cast<const char*>(&b), sizeof b));
    const auto command = [&](const char* comm) {
        return "cd " + shell_quote(tmp.file("db")) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=xterm LC_ALL=C.UTF-8 " +
               shell_quote(program_path("compdesk")) + " " + comm;
    };
    TmuxSession ann(command("ANN.CMM"));
    ASSERT_TRUE(ann.wait_for_screen("Press any key to continue")) << ann.capture();
    // The shell stays a while: a dead pane no longer shows what was written last.
    // Its exit code written down by the shell: read from a file, not from the pane.
    TmuxSession alone(command("ALONE.CMM") + "; echo $? > ALONE.EXIT; sleep 3");
    const char* said = "Database DEMO is in use at another station: start in multi-user mode";
    ASSERT_TRUE(alone.wait_for_screen(said)) << alone.capture();
    alone.send("Enter");
    EXPECT_TRUE(alone.wait_for_screen(std::string("compdesk: ") + said)) << alone.capture();
    alone.wait_for_exit();
    EXPECT_EQ(read_file(tmp.file("db/ALONE.EXIT")), "8\n") << alone.capture();
    ann.send("Escape");
}

INSTANTIATE_TEST_SUITE_P(Terms, CompdeskInTmux, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
