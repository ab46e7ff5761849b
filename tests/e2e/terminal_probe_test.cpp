// The screen, keyboard, editor and fatal report as a whole program meets
// them: the probe program run with key scripts and screen dumps, and on a
// real terminal inside tmux (xterm-256color and screen) with keys sent the
// way a user types them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

// ---- scripted runs -------------------------------------------------------

RunRequest probe_request(const TempDir& dir, std::vector<std::string> args, std::string keys) {
    RunRequest request;
    request.program = "screen_probe";
    request.directory = dir.path();
    request.args = std::move(args);
    request.keys = std::move(keys);
    return request;
}

TEST(ProbeScripted, KeysArriveAndEveryReadDumpsTheScreen) {
    TempDir dir;
    RunRequest request = probe_request(dir, {}, "F1 Alt-V Shift-F1 Ctrl-End \"q\"");
    request.env = {{"PROBE_LOG", dir.file("keys.log")}};
    RunResult run = run_program(request);
    ASSERT_EQ(run.exit_code, 0) << run.describe();
    EXPECT_EQ(read_file(dir.file("keys.log")), "ready\n3B00 F1\n2F00 Alt-V\n5400 Shift-F1\n0071 q\n");
    // Five reads (Ctrl-End is read and swallowed) and the one at exit.
    ASSERT_EQ(run.screens.size(), 6u) << run.describe();
    const ScreenDump& last = run.last_screen();
    ASSERT_EQ(last.rows.size(), 25u);
    EXPECT_EQ(last.cells(0, 0, 1), "┌");
    EXPECT_NE(last.row(0).find(" Probe "), std::string::npos);
    EXPECT_EQ(last.cells(21, 77, 1), "┘");
    EXPECT_NE(last.row(3).find("éèà shades: ░▒▓ double: ═║╔╗"), std::string::npos);
    EXPECT_EQ(last.cells(14, 6, 6), "0071 q");
    EXPECT_EQ(run.screens[1].cells(14, 6, 7), "3B00 F1");
}

TEST(ProbeScripted, UsedUpScriptOrNoTerminalEndsWith66) {
    TempDir dir;
    RunRequest request = probe_request(dir, {}, "F1");
    RunResult run = run_program(request);
    EXPECT_EQ(run.exit_code, 66) << run.describe();
    EXPECT_NE(run.err.find("key script ended"), std::string::npos);

    request.keys.reset();   // no script, no terminal: headless with no keys
    RunResult headless = run_program(request);
    EXPECT_EQ(headless.exit_code, 66) << headless.describe();
    EXPECT_NE(headless.err.find("key script ended"), std::string::npos);
    EXPECT_FALSE(headless.screens.empty());

    request.keys = "Bogus";
    RunResult bad = run_program(request);
    EXPECT_EQ(bad.exit_code, 66);
    EXPECT_NE(bad.err.find("unknown key 'Bogus'"), std::string::npos);
}

TEST(ProbeScripted, LineEditorOnTheScreen) {
    TempDir dir;
    RunRequest request = probe_request(dir, {"edit", "a", "20", "8"}, "\"hello wo\" Left Left Left Enter Esc");
    RunResult run = run_program(request);
    ASSERT_EQ(run.exit_code, 0) << run.describe();
    EXPECT_EQ(run.out, "key=000D field=[hello               ]\n");
    EXPECT_EQ(run.screens[0].cells(5, 10, 9), "________►");
    EXPECT_EQ(run.screens[5].cells(5, 10, 9), "hello___►");
    EXPECT_EQ(run.screens[8].cells(5, 10, 9), "ello wo_►");   // scrolled one column
    EXPECT_EQ(run.last_screen().cells(5, 10, 9), "hello    ");   // marker gone, no underscores
    EXPECT_EQ(run.last_screen().cells(2, 70, 1), ":");          // the clock at row 2, column 68
}

TEST(ProbeScripted, FatalReportShowsRowsAndExitsWithItsOwnCode) {
    TempDir dir;
    RunRequest request = probe_request(dir, {"fatal", "2", "5", "KVII0001"}, "\"a\" Enter Esc");
    RunResult run = run_program(request);
    ASSERT_EQ(run.exit_code, 74) << run.describe();
    EXPECT_EQ(run.out, "");   // it never returned
    const ScreenDump& s = run.last_screen();
    EXPECT_EQ(s.trimmed(22), " File Error: 2 on file: ? on operation: read");
    EXPECT_EQ(s.trimmed(23), " Last I/O Error: 5 Input/output error");
    EXPECT_EQ(s.cells(24, 2, 22), "Press Esc or X to Exit");
    EXPECT_EQ(access(dir.file("KVII0001").c_str(), F_OK), -1);   // work file deleted

    // A status of the file layer's own is told by its text, never by an
    // error number left over from elsewhere.
    request.args = {"fatal", "5", "2"};
    run = run_program(request);
    ASSERT_EQ(run.exit_code, 74) << run.describe();
    EXPECT_EQ(run.last_screen().trimmed(23), " Status 5: a record with this key exists already");

    // With no terminal and no key script: the lines on standard error, no
    // key waited for, the same exit code.
    request.args = {"fatal", "30"};
    request.keys.reset();
    run = run_program(request);
    EXPECT_EQ(run.exit_code, 74) << run.describe();
    EXPECT_NE(run.err.find("File Error: 30 on file: ? on operation: read\nStatus 30: not a record-manager file\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("key script ended"), std::string::npos) << run.err;

    request.args = {"fatal", "4"};
    request.keys = "";
    RunResult handled = run_program(request);
    EXPECT_EQ(handled.exit_code, 0);
    EXPECT_EQ(handled.out, "returned 4\n");
}

// ---- a real terminal in tmux ---------------------------------------------

class TmuxProbe : public TmuxSession {
public:
    TmuxProbe(const std::string& term, const std::string& locale, const std::string& log)
        // No key script: the probe must take the terminal.
        : TmuxSession("env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=" + term + " LC_ALL=" + locale +
                      " PROBE_LOG=" + shell_quote(log) + " " + shell_quote(program_path("screen_probe")) + " keys") {}
};

// Waits until the file holds the text (or a few seconds have passed).
bool wait_for(const std::string& path, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool wait_for_screen(const TmuxProbe& probe, const std::string& text) { return probe.wait_for_screen(text); }

class ProbeInTmux : public ::testing::TestWithParam<const char*> {};

TEST_P(ProbeInTmux, KeysArriveAsTheirCodesAndTheFrameIsDrawn) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    std::string log = dir.file("keys.log");
    TmuxProbe probe(GetParam(), "C.UTF-8", log);
    ASSERT_TRUE(wait_for(log, "ready")) << probe.capture();
    ASSERT_TRUE(wait_for_screen(probe, "Press keys"));

    std::string screen = probe.capture();
    EXPECT_NE(screen.find("┌────"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Probe "), std::string::npos) << screen;
    EXPECT_NE(screen.find("éèà shades: ░▒▓ double: ═║╔╗"), std::string::npos) << screen;
    EXPECT_NE(screen.find("└────"), std::string::npos) << screen;

    // Esc alone first: it comes through as Esc, not as the start of a sequence.
    probe.send("Escape");
    ASSERT_TRUE(wait_for(log, "001B Esc"));

    probe.send("F1 F10 F12 S-F1 C-F2 M-F3 M-v M-x M-1 Home End PPage NPage IC DC Up Down Left Right "
               "C-Left C-Right C-Home C-End BTab Tab Enter BSpace a");
    ASSERT_TRUE(wait_for(log, "0061 a")) << read_file(log);
    // Ctrl-End never reaches a program: get_key swallows it.
    EXPECT_EQ(read_file(log),
              "ready\n001B Esc\n3B00 F1\n4400 F10\n8600 F12\n5400 Shift-F1\n5F00 Ctrl-F2\n6A00 Alt-F3\n"
              "2F00 Alt-V\n2D00 Alt-X\n7800 Alt-1\n4700 Home\n4F00 End\n4900 PgUp\n5100 PgDn\n5200 Ins\n"
              "5300 Del\n4800 Up\n5000 Down\n4B00 Left\n4D00 Right\n7300 Ctrl-Left\n7400 Ctrl-Right\n"
              "7700 Ctrl-Home\n0F00 Shift-Tab\n0009 Tab\n000D Enter\n0008 Backspace\n0061 a\n");
    EXPECT_TRUE(wait_for_screen(probe, "0061 a"));

    // A resize draws the whole screen again.
    probe.tmux("resize-window -t p -x 100 -y 30");
    probe.tmux("resize-window -t p -x 80 -y 25");
    probe.send("b");
    ASSERT_TRUE(wait_for(log, "0062 b"));
    EXPECT_TRUE(wait_for_screen(probe, "0062 b"));
    screen = probe.capture();
    EXPECT_NE(screen.find("┌────"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press keys"), std::string::npos) << screen;

    probe.send("C-c");   // the break goes to the probe's handler
    EXPECT_TRUE(wait_for(log, "break"));
    probe.send("q");
    EXPECT_TRUE(wait_for(log, "0071 q"));
}

INSTANTIATE_TEST_SUITE_P(Terms, ProbeInTmux, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

TEST(ProbeInTmuxLocale, WithoutUtf8LinesUseTheTerminalLineSet) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    std::string log = dir.file("keys.log");
    TmuxProbe probe("xterm-256color", "C", log);
    ASSERT_TRUE(wait_for(log, "ready"));
    ASSERT_TRUE(wait_for_screen(probe, "Press keys"));
    std::string screen = probe.tmux("capture-pane -p -e -t p");
    // Accents have no glyph: '?'. Lines come from the alternate set (tmux
    // shows the set's letters, 'q' and 'x', in a plain capture).
    EXPECT_NE(probe.capture().find("Accents: ???"), std::string::npos) << probe.capture();
    EXPECT_NE(probe.capture().find("lqqqq"), std::string::npos) << probe.capture();
    probe.send("q");
    EXPECT_TRUE(wait_for(log, "0071 q"));
}

TEST(ProbeInTmuxSignals, TerminalIsRestoredOnSigterm) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    std::string log = dir.file("keys.log");
    TmuxProbe probe("xterm-256color", "C.UTF-8", log);
    ASSERT_TRUE(wait_for(log, "ready"));
    ASSERT_TRUE(wait_for_screen(probe, "Press keys"));
    std::string pid = probe.tmux("display-message -p -t p '#{pane_pid}'");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
    // Out of the alternate screen, the probe's frame is gone again.
    bool restored = false;
    for (int i = 0; i < 300 && !restored; ++i) {
        restored = probe.capture().find("Press keys") == std::string::npos &&
                   probe.tmux("display-message -p -t p '#{pane_dead}'").find('1') != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(restored) << probe.capture();
    EXPECT_EQ(probe.tmux("display-message -p -t p '#{alternate_on}'"), "0\n");
}

}  // namespace
