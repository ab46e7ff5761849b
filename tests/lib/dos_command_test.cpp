// run_dos_command with the file layer: the open files closed around the
// command and back in their old slots, the prompt and its keys, the screen
// kept, the permission, a command that could not start, and compdesk's
// form that stops the record manager and loads it again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/dos/dos_messages.h"
#include "lib/dos/run_dos_command.h"
#include "lib/dos/swap_runner.h"
#include "lib/files/file_table.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/commands/command_runner.h"
#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"
#include "platform/recman/recman.h"
#include "platform/video/text_screen.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs commands in a temporary directory and checks what is left afterwards: file slots, screen,
// messages and files on disk. The fixture starts a headless console, sends messages to
// record_message, writes the collating file and sets up the file table; make_and_open then fills
// slots from 4 up, with BTPARMS.SYS in slot 3. run_dos_command closes the open files and opens
// them again, so tests look a slot up by number after the command and do not keep the old block.
// Files are closed in TearDown, while the directory still exists.
std::vector<int> g_shown;

uint16_t record_message(int number, bool, int, int, int) {
    g_shown.push_back(number);
    return 0;
}

std::string screen_row(int row) {
    std::string s;
    for (int c = 0; c < kScreenColumns; ++c) s += static_cast<char>(screen_cells()[row * kScreenColumns + c] & 0xFF);
    return s;
}

// Gives an empty text for a closed slot, so a comparison fails cleanly where following a null
// block would crash.
std::string slot_path(int h) { return file_block(h) ? file_block(h)->path : ""; }

void write_upper_alt() {
    recman::CollatingSequence acs{};
    acs.signature = 0xAC;
    std::memcpy(acs.name, "UPPER   ", 8);
    // Each byte maps to itself, so keys sort in plain byte order whatever the sequence is called.
    for (int i = 0; i < 256; ++i) acs.table[i] = static_cast<uint8_t>(i);
    write_file("UPPER.ALT", std::string(reinterpret_cast<const char*>(&acs), sizeof acs));
}

class DosCommand : public ::testing::Test {
protected:
    void SetUp() override {
        console_start_headless();
        reset_text_screen();
        reset_run_settings();
        std::snprintf(run_settings().user_code, sizeof run_settings().user_code, "ABC ");
        g_shown.clear();
        set_dos_message_show(record_message);
        keyboard_use_script("");
        write_upper_alt();
        init_file_table();
    }
    void TearDown() override {
        close_all_files();
        set_dos_message_show(nullptr);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // open the test goes on with whatever handle is left, 0 at the start.
    int make_and_open(const char* path, int16_t mode = kModeNormal) {
        EXPECT_EQ(create_file(path, 10, 100, 50), 0) << path;
        int h = 0;
        EXPECT_EQ(open_file(&h, path, mode), 0) << path;
        return h;
    }
    TempDir dir_;
    ScopedEnv comspec_{"COMSPEC", nullptr};
};

TEST_F(DosCommand, FilesReturnToTheirSlotsAndADeletedOneLeavesItsSlotEmpty) {
    ASSERT_EQ(make_and_open("A.DAT"), 4);
    ASSERT_EQ(make_and_open("B.DAT"), 5);
    ASSERT_EQ(make_and_open("C.DAT", kModeReadOnly), 6);
    ASSERT_EQ(slot_path(3), "BTPARMS.SYS");
    // Leaves a gap between two open files. C.DAT must come back in slot 6 and not slide into the
    // first free one.
    close_file(5);

    // The file is deleted while it is closed for the command, so it cannot be opened again. Slot 4
    // stays empty, the others are not moved, and no message is shown.
    EXPECT_EQ(run_dos_command("DEL A.DAT", ""), kDosCommandDone);
    EXPECT_EQ(slot_path(3), "BTPARMS.SYS");
    EXPECT_EQ(file_block(4), nullptr);
    EXPECT_EQ(file_block(5), nullptr);
    EXPECT_EQ(slot_path(6), "C.DAT");
    EXPECT_EQ(file_block(6)->open_mode, kModeReadOnly);
    unsigned char record[100] = {};
    // Key not found is the answer of a file that is open and searched, so it proves more than a
    // filled slot does.
    EXPECT_EQ(read_record(6, "NONE", record), recman::kKeyNotFound);   // a working file again
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(DosCommand, AFileWhoseRegistryWasClosedStillGetsItsSlotBack) {
    ASSERT_EQ(make_and_open("A.DAT"), 4);
    ASSERT_EQ(make_and_open("B.DAT"), 5);
    // With slot 3 empty, opening the data files again brings BTPARMS.SYS back without being asked.
    // It must not take a slot that a file still waiting to return needs, and it lands in 19.
    close_file(3);   // BTPARMS.SYS
    run_dos_command("CLS", "");
    EXPECT_EQ(slot_path(4), "A.DAT");
    EXPECT_EQ(slot_path(5), "B.DAT");
    EXPECT_EQ(slot_path(19), "BTPARMS.SYS");   // reopened by the layer, out of the way
    // The same file in its own slot answers kAlreadyOpen, while a slot taken by another file
    // answers kNoSlot. Slot 2 is refused in the same way.
    EXPECT_EQ(open_file_in_slot(5, "B.DAT", kModeNormal), kAlreadyOpen);
    EXPECT_EQ(open_file_in_slot(5, "A.DAT", kModeNormal), kNoSlot);
    EXPECT_EQ(open_file_in_slot(2, "A.DAT", kModeNormal), kNoSlot);
}

TEST_F(DosCommand, ATypedCommandRunsThenMessageFiveWaitsForAKey) {
    const int a = make_and_open("A.DAT");
    // The empty command below makes the function ask for one. The script types it and ends it with
    // Enter, and the Esc answers the wait after the command.
    keyboard_use_script("\"echo typed > typed.txt\" Enter Esc");
    EXPECT_EQ(run_dos_command("", ""), kDosCommandDone);
    EXPECT_EQ(read_file("typed.txt"), "typed\n");
    EXPECT_EQ(g_shown, (std::vector<int>{kMsgDosCommandPrompt, kMsgReturnToProgram}));
    EXPECT_EQ(keyboard_keys_left(), 0);
    EXPECT_EQ(slot_path(a), "A.DAT");
}

TEST_F(DosCommand, EndEscOrF10AtThePromptLeavesScreenAndFilesAlone) {
    make_and_open("A.DAT");
    write_text_at(22, 3, 7, "key bar text", 0);
    const std::string before = screen_row(22);
    for (const char* key : {"Esc", "End", "F10"}) {
        g_shown.clear();
        // The same block address after the call shows that the file was not closed and opened
        // again, which a look at the path alone could not tell.
        const FileControlBlock* fcb = file_block(4);
        // The first Enter ends a blank line, so the prompt is shown a second time. The text typed
        // then is dropped by the leaving key, and so no.txt must not appear.
        keyboard_use_script(std::string("Enter \"touch no.txt\" ") + key);   // a blank line asks again
        EXPECT_EQ(run_dos_command(nullptr, ""), kDosCommandDone);
        EXPECT_EQ(file_block(4), fcb) << key;   // never closed
        EXPECT_EQ(screen_row(22), before) << key;
        EXPECT_FALSE(fs::exists("no.txt"));
        EXPECT_EQ(g_shown, (std::vector<int>{kMsgDosCommandPrompt, kMsgDosCommandPrompt})) << key;
    }
}

TEST_F(DosCommand, AGivenCommandReturnsAtOnceWithTheScreenRestored) {
    write_text_at(5, 3, 7, "kept text", 0);
    const std::string before = screen_row(5);
    // F1 is there only to be left over. If the function waited for a key after a given command,
    // the count below would be 0.
    keyboard_use_script("F1");
    EXPECT_EQ(run_dos_command("echo ran > ran.txt", ""), kDosCommandDone);
    EXPECT_TRUE(fs::exists("ran.txt"));
    EXPECT_EQ(keyboard_keys_left(), 1);
    EXPECT_EQ(screen_row(5), before);
}

TEST_F(DosCommand, WithoutPermissionNothingHappensAndNothingIsShown) {
    // The permission is checked before anything else shows: the given command does not run, the
    // empty one does not prompt, and F1 stays in the script.
    run_settings().dos_commands_allowed = false;
    keyboard_use_script("F1");
    run_dos_command("echo ran > ran.txt", "");
    run_dos_command("", "");
    EXPECT_FALSE(fs::exists("ran.txt"));
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(keyboard_keys_left(), 1);
}

// Mended: a command that could not be started used to pass in silence.
TEST_F(DosCommand, ACommandThatCannotStartIsShownAndTheFilesStillComeBack) {
    const int a = make_and_open("A.DAT");
    ScopedEnv comspec("COMSPEC", "/nonexistent/command.com");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_dos_command("wp letter.doc", ""), kDosCommandNotStarted);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("did not run"), std::string::npos) << err;
    // rfind with position 0 tests only the start of the row, so the blanks that fill it up to the
    // screen width do not matter.
    EXPECT_EQ(screen_row(23).rfind("Command did not run: no command processor: /nonexistent/command.com", 0), 0u)
        << screen_row(23);
    EXPECT_EQ(slot_path(a), "A.DAT");
    // An internal command does not need the processor.
    write_file("x.tmp", "");
    // The deletion works while COMSPEC still names a missing processor. The name is given in
    // capitals and the file is in small letters, so the match ignores case.
    EXPECT_EQ(run_dos_command("DEL X.TMP", ""), kDosCommandDone);
    EXPECT_FALSE(fs::exists("x.tmp"));
}

// Case does not matter, but the whole word does: COPYX and DIRX are not on the list. DEL without
// an argument does not count, while DATE and TIME alone do. CD and CLS are left out, although DOS
// has them built in.
TEST_F(DosCommand, OnlyTheInternalListRunsUnswapped) {
    struct Case {
        const char* command;
        bool internal;
    } cases[] = {
        {"dir c:\\data", true}, {"DEL X", true},  {"ren a b", true},  {"TIME", true},   {"type x", true},
        {"date", true},        {"ERASE X", true}, {"xcopy a b", true}, {"Copy a b", true}, {"DIRX", false},
        {"CD \\TEMP", false},  {"COPYX", false},  {"CLS", false},     {"DEL", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_internal_dos_command(c.command), c.internal) << c.command;
}

TEST_F(DosCommand, ASwappedCommandSetsTheRunnerOptionsAndWritesNoMemoryFile) {
    ScopedEnv ems("KV3EMS", "");
    ScopedEnv tsr("TSRINT", nullptr);
    // A flag of 0 still leaves the overwrite option on, as the check after the command shows.
    set_swap_overwrite_flag(0);
    run_dos_command("true", "");
    EXPECT_TRUE(swap_options().ems);
    EXPECT_FALSE(swap_options().resident);
    EXPECT_TRUE(swap_options().overwrite);
    // rfind at position 0 differs from 0 when the name does not begin with KVEX, so one such file
    // in the directory fails the test.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind("KVEX", 0), 0u) << e.path();
}

TEST_F(DosCommand, TheDirectoryIsCurrentForTheCommandOnly) {
    fs::create_directory("Sub");
    const fs::path here = fs::current_path();
    // The directory is asked for as SUB and found as Sub. The redirected file lands inside it,
    // which shows that the change was made before the command started.
    run_dos_command("pwd > where.txt", "SUB");
    EXPECT_EQ(read_file("Sub/where.txt"), (here / "Sub").string() + "\n");
    EXPECT_EQ(fs::current_path(), here);
    run_dos_command("CD SUB", "");   // a command's own change does not stay either
    EXPECT_EQ(fs::current_path(), here);
}

// A command longer than its buffer is refused: cut, it would be another
// command. One that fits runs whole.
TEST_F(DosCommand, ACommandLongerThanItsBufferIsNotRun) {
    fs::create_directory("bin");
    write_stand_in(dir_.file("bin/sh"), dir_.file("log"));
    ScopedEnv comspec("COMSPEC", dir_.file("bin/sh").c_str());
    testing::internal::CaptureStderr();
    // One character more than the limit, so 81 here. The form with a third argument has its own,
    // smaller limit of 66 and is given 67.
    EXPECT_EQ(run_dos_command(std::string(kDosCommandChars + 1, 'x').c_str(), ""), kDosCommandNotStarted);
    EXPECT_EQ(run_dos_command(std::string(kCompdeskDosCommandChars + 1, 'x').c_str(), "", 0), kDosCommandNotStarted);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DOS command did not run: the command is longer than 80 characters"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 66 characters"), std::string::npos) << err;
    EXPECT_EQ(read_file("log"), "");
    EXPECT_EQ(screen_row(23).rfind("Command did not run: the command is longer than", 0), 0u) << screen_row(23);
    // The limit itself is allowed: all 80 characters arrive as one argument after -c, with nothing
    // cut off.
    EXPECT_EQ(run_dos_command(std::string(kDosCommandChars, 'x').c_str(), ""), kDosCommandDone);
    EXPECT_EQ(read_file("log"), "sh|" + dir_.path() + "|[-c][" + std::string(kDosCommandChars, 'x') + "]\n");
}

TEST_F(DosCommand, CompdeskStopsTheRecordManagerAndLoadsItAgain) {
    // The test needs the loader program from the build. Without it the test ends here, before the
    // record manager is stopped with nothing to start it again.
    ASSERT_TRUE(fs::exists(std::string(PELLMARK_BIN_DIR) + "/btrieve")) << "build the btrieve target";
    ASSERT_EQ(make_and_open("A.DAT"), 4);
    EXPECT_EQ(run_dos_command("echo custom > custom.txt", "", 1), kDosCommandDone);
    EXPECT_TRUE(fs::exists("custom.txt"));
    EXPECT_FALSE(recman::engine_stopped());
    EXPECT_EQ(slot_path(3), "BTPARMS.SYS");
    EXPECT_EQ(slot_path(4), "A.DAT");
    unsigned char record[100] = {};
    // An open slot is not enough after a restart. The read has to reach the newly loaded engine
    // and come back with an ordinary answer.
    EXPECT_EQ(read_record(4, "NONE", record), recman::kKeyNotFound);
}

TEST_F(DosCommand, AStoppedEngineAnswers20UntilTheLoaderHasRun) {
    make_and_open("A.DAT");
    // The files are closed first, so the engine is stopped with none open. The stop does not do
    // this for the caller here.
    close_all_files();
    EXPECT_EQ(stop_record_manager(), 0);
    EXPECT_TRUE(recman::engine_stopped());
    init_file_table();
    EXPECT_EQ(open_file_in_slot(4, "A.DAT", kModeNormal), recman::kRecordManagerInactive);
    EXPECT_EQ(dos::run_command("BTRIEVE.EXE >NUL").exit_code, 0);
    EXPECT_FALSE(recman::engine_stopped());
    // The file table was last set up while the engine was stopped and could not open anything. It
    // is set up again after the loader has run, and then the same open succeeds.
    init_file_table();
    EXPECT_EQ(open_file_in_slot(4, "A.DAT", kModeNormal), 0);
}

}  // namespace
