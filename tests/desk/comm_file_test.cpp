// The comm file in the process: what a missing, short or whole file does,
// the settings a block gives, the write-back of the fields compdesk owns
// over what the menu program changed meanwhile, and the pending macro
// handed in and back byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/comm_file.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"

namespace {

std::string bytes_of(const CommBlock& b) { return std::string(reinterpret_cast<const char*>(&b), sizeof b); }

CommBlock from_bytes(const std::string& bytes) {
    CommBlock b{};
    std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
    return b;
}

template <size_t N>
void put(char (&field)[N], const std::string& text, char pad = ' ') {
    std::memset(field, pad, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A block as the menu program writes it, without a company file (so that
// no VOLUME.SYS is read).
CommBlock menu_block() {
    CommBlock b{};
    std::memset(&b, 0, sizeof b);
    put(b.menu_head, "MENU HEAD");
    put(b.database_name, "DEMO");
    put(b.company_name, "Harbourside Office Supply");
    put(b.data_dir, "C:\\PM\\DATA");
    put(b.activity_dir, "C:\\PM\\ACTS");
    put(b.definitions_dir, "C:\\PM\\DEFS");
    put(b.option_letters, "YNNNNNNNNY");
    put(b.number_prefix, "HB");
    put(b.modem_setup_1, "ATZ");
    b.company_file = 'N';
    std::memcpy(b.task_list_key, "DESKDAY", 7);
    put(b.user_name, "Ann Marsh");
    std::memcpy(b.user_code, "ANNA", 4);
    std::memcpy(b.printer_form, "LETTER", 6);
    b.find_key_digit = '1';
    put(b.work_file_name, "KVII0001", '\0');
    b.option_words[kOptionDosCommands] = 1;
    b.option_words[kOptionRecordSecurity] = 1;
    b.option_words[kOptionFormal] = 1;
    b.follow_up_rule = 4;
    const int16_t colours[] = {11, 14, 15, 12, 1};
    std::memcpy(b.colours, colours, sizeof colours);
    b.multi_user = 2;
    b.access_level = 24;
    b.clear_attribute = 16;
    b.new_numbers_unasked = 'Y';
    b.output.destination = 'F';
    return b;
}

class CommFile : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        reset_desk_settings();
        reset_text_screen();
        clear_macro_table();
        ASSERT_TRUE(keyboard_use_script(""));   // no key may be read from the keyboard
    }
    void TearDown() override {
        close_all_files();
        clear_macro_table();
    }
    void write(const CommBlock& b) { write_file(dir_.file("ANN.CMM"), bytes_of(b)); }
    CommBlock stored() const { return from_bytes(read_file(dir_.file("ANN.CMM"))); }
    TempDir dir_;
};

TEST_F(CommFile, AMissingOrShortFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        int size;   // -1: no file
    };
    const Case cases[] = {{"missing", -1}, {"empty", 0}, {"one byte short", 2751}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file("X.CMM");
        std::remove(path.c_str());
        if (c.size >= 0) write_file(path, std::string(static_cast<size_t>(c.size), 'x'));
        reset_text_screen();
        EXPECT_EQ(read_comm_file(path.c_str()), kExitCommFileUnusable);
        EXPECT_EQ(screen_text(20, 2, 27), "comm file is not right size");
        EXPECT_EQ(screen_attr(20, 2) & 0x0F, 15);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, c.size < 0 ? 0 : c.size);
        // A file made here carries the user's rights: nobody else may read it.
        if (c.size < 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_EQ(read_file(path), std::string(c.size < 0 ? 0 : static_cast<size_t>(c.size), 'x'));
    }
}

TEST_F(CommFile, AWholeBlockGivesTheRunAndDeskSettings) {
    write(menu_block());
    ASSERT_EQ(read_comm_file(dir_.file("ANN.CMM").c_str()), 0);
    const RunSettings& rs = run_settings();
    const DeskSettings& desk = desk_settings();
    EXPECT_STREQ(rs.database_name, "DEMO      ");
    EXPECT_STREQ(rs.task_list_name, "DESKDAY   ");
    EXPECT_STREQ(rs.company_name, "Harbourside Office Supply");
    EXPECT_STREQ(rs.data_dir, "C:\\PM\\DATA");
    EXPECT_STREQ(rs.activity_dir, "C:\\PM\\ACTS");
    EXPECT_STREQ(rs.definitions_dir, "C:\\PM\\DEFS");
    EXPECT_STREQ(rs.user_code, "ANNA");
    EXPECT_STREQ(rs.user_name, "Ann Marsh");
    EXPECT_STREQ(rs.printer_form, "LETTER");
    EXPECT_STREQ(rs.work_file_name, "KVII0001");
    EXPECT_STREQ(rs.option_flags, "YNNNNNNNNY");
    EXPECT_EQ(rs.frame_colour, 11);
    EXPECT_EQ(rs.background_colour, 1);
    EXPECT_EQ(rs.clear_attribute, 16);
    EXPECT_EQ(rs.multi_user, 2);
    EXPECT_EQ(file_table().multi_user, 2);   // the file layer takes locks
    EXPECT_EQ(rs.access_level, 24);
    EXPECT_EQ(rs.follow_up_rule, 4);
    EXPECT_TRUE(rs.dos_commands_allowed);
    EXPECT_TRUE(rs.record_security);
    EXPECT_TRUE(rs.formal_salutations);
    EXPECT_EQ(rs.output.destination, 'F');
    EXPECT_EQ(rs.company_file_in_use, 'N');
    EXPECT_STREQ(desk.number_prefix, "HB");
    EXPECT_STREQ(desk.modem_setup[0], "ATZ");
    EXPECT_EQ(desk.find_key_digit, '1');
    EXPECT_EQ(desk.new_numbers_unasked, 'Y');
    // Without a company file neither key set-up is read.
    const KeySetup zero{};
    EXPECT_EQ(std::memcmp(&rs.second_key_setup, &zero, sizeof zero), 0);
    EXPECT_FALSE(macro_playback().playing);
    EXPECT_EQ(write_back_comm_file(), 0);
}

// A report or letter compares the form in the printer with its own
// blank-padded form code: a short name read from the comm file, ended by
// a zero byte or by blanks, is the same code.
TEST_F(CommFile, AShortFormNameIsTheFormCodeItNames) {
    for (const char* stored_form : {"P4\0\0\0\0\0", "P4    \0", "P4  \0\0\0"}) {
        CommBlock b = menu_block();
        std::memcpy(b.printer_form, stored_form, sizeof b.printer_form);
        take_comm_block(b, run_settings(), desk_settings());
        EXPECT_EQ(std::string(run_settings().printer_form), "P4    ");
    }
}

TEST_F(CommFile, WriteBackPutsItsFieldsOverWhatTheMenuProgramChangedMeanwhile) {
    write(menu_block());
    ASSERT_EQ(read_comm_file(dir_.file("ANN.CMM").c_str()), 0);
    // The preferences changed the colours, the output and the option words...
    RunSettings& rs = run_settings();
    rs.frame_colour = 3;
    rs.background_colour = 4;
    rs.follow_up_rule = 7;
    rs.output.destination = '2';
    std::strcpy(rs.printer_form, "LABELS");
    desk_settings().option_words[kOptionLetters] = 1;
    desk_settings().modem_ready = 1;
    // ...while the menu program rewrote fields that are not compdesk's.
    CommBlock meanwhile = stored();
    put(meanwhile.database_name, "OTHER");
    put(meanwhile.data_dir, "D:\\ELSEWHERE");
    put(meanwhile.menu_head, "CHANGED HEAD");
    meanwhile.access_level = 5;
    write(meanwhile);

    ASSERT_EQ(write_back_comm_file(), 0);
    const CommBlock after = stored();
    CommBlock expected = meanwhile;
    expected.colours[0] = 3;
    expected.colours[4] = 4;
    expected.follow_up_rule = 7;
    expected.output.destination = '2';
    std::memcpy(expected.printer_form, "LABELS\0", 7);
    expected.option_words[kOptionLetters] = 1;
    expected.modem_ready = 1;
    EXPECT_EQ(bytes_of(after), bytes_of(expected));
}

TEST_F(CommFile, ThePendingMacroComesInWholeAndWhatIsLeftGoesBack) {
    struct Case {
        const char* name;
        size_t codes;        // key codes in the block (512: no zero word)
        size_t taken;        // keys the run read from it
    };
    const Case cases[] = {
        {"short, untouched", 3, 0},
        {"past the first 512 bytes", 300, 0},
        {"the whole 1024 bytes, partly read", 512, 5},
        {"played to its end", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommBlock in = menu_block();
        for (size_t i = 0; i < c.codes; ++i) in.pending_macro[i] = static_cast<uint16_t>('a' + i % 26);
        write(in);
        ASSERT_EQ(read_comm_file(dir_.file("ANN.CMM").c_str()), 0);
        EXPECT_TRUE(macro_playback().playing);
        for (size_t i = 0; i < c.taken; ++i) EXPECT_EQ(get_key(), 'a' + i % 26);
        ASSERT_EQ(write_back_comm_file(), 0);

        CommBlock expected = in;
        std::memset(expected.pending_macro, 0, sizeof expected.pending_macro);
        for (size_t i = c.taken; i < c.codes; ++i) expected.pending_macro[i - c.taken] = in.pending_macro[i];
        EXPECT_EQ(bytes_of(stored()), bytes_of(expected));
        EXPECT_FALSE(macro_playback().playing);
    }
}

}  // namespace
