// Start keys limiting a walk over a data file: the nine tests and codes
// above them, empty values, a key path outside the key set-up, and the
// steps' walk with its key-press question and rights test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dates/date_messages.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/recman/recman.h"
#include "tasks/selection/start_key.h"
#include "tests/support/temp_dir.h"

namespace {

// Every test record has this one length: two length bytes, the name in bytes 2 to 11, then an
// owner mark and filler from byte 12 on.
constexpr uint16_t kLength = 60;

int g_messages = 0;
uint16_t g_answer = keys::kEnter;
// Takes the place of the message box: it counts the question and returns g_answer at once, so a
// test chooses the user's reply beforehand.
uint16_t answer(int, MessageArgs, const char*) {
    ++g_messages;
    return g_answer;
}

// The zeroed struct ends the value, since only its characters are copied; the value must therefore
// be shorter than start_value. The path is a digit character, not a number.
StartKey start_key(uint8_t test, const char* value, char path = '0') {
    StartKey k;
    std::memset(&k, 0, sizeof k);
    k.start_test = test;
    k.key_number = path;
    std::memcpy(k.start_value, value, std::strlen(value));
    return k;
}

class StartKeys : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        // Two keys make '0' and '1' the paths inside the set-up, though NAMES.DAT itself has only
        // path 0.
        run_settings().current_key_setup.key_count = 2;
        recman::CollatingSequence upper{};
        upper.signature = 0xAC;
        std::memcpy(upper.name, "UPPER   ", 8);
        // Lower-case letters weigh as their capitals: 'b' (98) becomes 66, so "baker" sorts
        // between ADAMS and JACKSON instead of after WILSON.
        for (int i = 0; i < 256; ++i) upper.table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
        write_file("UPPER.ALT", std::string(reinterpret_cast<const char*>(&upper), sizeof upper));
        init_file_table();
        ASSERT_EQ(create_file("NAMES.DAT", 10, kLength, kLength), 0);
        ASSERT_EQ(open_file(&data_, "NAMES.DAT", kModeNormal), 0);
        for (const char* name : {"ADAMS", "baker", "JACKSON", "MADISON", "MONROE", "NIXON", "WILSON"}) put(name);
        set_message_reporter(answer);
        g_messages = 0;
        g_answer = keys::kEnter;
        // An empty script leaves no key press waiting, so walks run without a question unless a
        // test sets its own script.
        ASSERT_TRUE(keyboard_use_script(""));
    }
    void TearDown() override {
        set_message_reporter(nullptr);
        close_all_files();
    }
    void put(const char* name) {
        // The length goes in low byte first: 60, 0. The name must fit in ten bytes, or the filler
        // at 12 overwrites its end.
        unsigned char r[kLength] = {kLength, 0};
        std::memcpy(r + 2, name, std::strlen(name));
        std::memset(r + 12, 'o', kLength - 12);
        std::memcpy(r + 12, name, 3);   // an owner mark for the rights test
        ASSERT_EQ(write_record(data_, name, r), 0);
    }
    // Bounded at ten because a name filling the whole field has no zero after it.
    static std::string name_of(const unsigned char* r) {
        return std::string(reinterpret_cast<const char*>(r + 2), strnlen(reinterpret_cast<const char*>(r + 2), 10));
    }
    // The selection's walk over the range of a start key.
    std::string selected(uint8_t test, const char* value) {
        StartKey k = start_key(test, value);
        const int16_t st = start_at_start_key(data_, k);
        // Not found is a good start too: "M" is no whole key, and a range may be empty.
        EXPECT_TRUE(st == 0 || st == recman::kKeyNotFound) << st;
        std::string seen;
        unsigned char r[kLength];
        while (next_in_start_range(data_, r, k, static_cast<int>(std::strlen(value)), value)) seen += name_of(r) + " ";
        return seen;
    }

    // Destroyed only after TearDown has run, so the data files are closed by then.
    TempDir dir_;
    int data_ = 0;
};

// Only as many characters as the value has are compared: GT "M" leaves out MADISON and MONROE,
// which equal "M" in their first letter. With an empty value every key compares equal, so PM, EQ,
// GE and LE pass all seven names and GT, LT and NE pass none. Code 9 is none of the tests and
// limits nothing.
TEST_F(StartKeys, EachTestLimitsTheSelectionsWalk) {
    struct Case {
        uint8_t test;
        const char* value;
        const char* seen;
    } cases[] = {
        {kStartLT, "M", "ADAMS baker JACKSON "},   // keys compared upper-cased
        {kStartGT, "M", "NIXON WILSON "},
        {kStartPM, "M", "MADISON MONROE "},
        {kStartEQ, "MONROE", "MONROE "},
        {kStartNE, "M", "ADAMS baker JACKSON NIXON WILSON "},
        {kStartSF, "SON", "JACKSON MADISON WILSON "},
        {kStartNF, "SON", "ADAMS baker MONROE NIXON "},
        {kStartGE, "N", "NIXON WILSON "},
        {kStartLE, "JACKSON", "ADAMS baker JACKSON "},
        {9, "ZZZ", "ADAMS baker JACKSON MADISON MONROE NIXON WILSON "},
        {kStartPM, "", "ADAMS baker JACKSON MADISON MONROE NIXON WILSON "},
        {kStartEQ, "", "ADAMS baker JACKSON MADISON MONROE NIXON WILSON "},
        {kStartGE, "", "ADAMS baker JACKSON MADISON MONROE NIXON WILSON "},
        {kStartLE, "", "ADAMS baker JACKSON MADISON MONROE NIXON WILSON "},
        {kStartGT, "", ""},
        {kStartLT, "", ""},
        {kStartNE, "", ""},
    };
    // The cast makes a failure show the test code as a number; a uint8_t would be printed as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(selected(c.test, c.value), c.seen) << int(c.test) << " " << c.value;
}

// With two keys, '2' is the first path past the end and '/' the character just below '0'. 254
// falls outside whether char is signed or not. Each refusal shows one message.
TEST_F(StartKeys, AKeyPathOutsideTheKeySetupIsRefused) {
    EXPECT_EQ(start_at_start_key(data_, start_key(kStartPM, "M", '2')), kStartKeyOutsideSetup);
    EXPECT_EQ(start_at_start_key(data_, start_key(kStartPM, "M", '/')), kStartKeyOutsideSetup);
    EXPECT_EQ(start_at_start_key(data_, start_key(kStartPM, "M", static_cast<char>(254))), kStartKeyOutsideSetup);
    EXPECT_EQ(g_messages, 3);
    // Path 1 is in the set-up: it goes to the file (which has no such path).
    EXPECT_EQ(start_at_start_key(data_, start_key(kStartPM, "M", '1')), recman::kInvalidKeyNumber);
    // Still three: the file's own error comes back as a status without a message.
    EXPECT_EQ(g_messages, 3);
}

TEST_F(StartKeys, TheStepsWalkEndsAtTheFirstKeyOutOfRange) {
    StartKey k = start_key(kStartPM, "M");
    start_at_start_key(data_, k);
    std::string seen;
    unsigned char r[kLength];
    while (next_step_record(data_, data_, r, k)) seen += name_of(r) + " ";
    EXPECT_EQ(seen, "MADISON MONROE ");

    k = start_key(kStartNE, "M");   // passes over the failing keys, as the selection does
    // The first walk has run to its end, so the file must be positioned again for the new key.
    start_at_start_key(data_, k);
    seen.clear();
    while (next_step_record(data_, data_, r, k)) seen += name_of(r) + " ";
    EXPECT_EQ(seen, "ADAMS baker JACKSON NIXON WILSON ");
}

// The empty GE value lets every key pass, so only the rights test can drop a name. The marks at
// byte 12 begin with M for MADISON and MONROE; NIXON and WILSON after them show that a refused
// record is skipped and doesn't end the walk.
TEST_F(StartKeys, TheStepsWalkSkipsWhatTheUserMayNotSee) {
    StartKey k = start_key(kStartGE, "");
    start_at_start_key(data_, k);
    StepWalk walk;
    walk.owner_offset = 12;
    walk.can_view = [](const char* owner) { return owner[0] != 'M'; };
    std::string seen;
    unsigned char r[kLength];
    while (next_step_record(data_, data_, r, k, walk)) seen += name_of(r) + " ";
    EXPECT_EQ(seen, "ADAMS baker JACKSON NIXON WILSON ");
}

// The scripted x only triggers the question; the reply comes from g_answer. Enter still delivers a
// record, while Esc returns 0 and sets esc_flag, which tells a broken-off walk from a finished
// one. Two steps with a key waiting make two messages.
TEST_F(StartKeys, AKeyPressAsksAndEscBreaksTheWalkOff) {
    StartKey k = start_key(kStartGE, "");
    start_at_start_key(data_, k);
    unsigned char r[kLength];
    ASSERT_TRUE(keyboard_use_script("\"x\""));
    g_answer = keys::kEnter;
    EXPECT_EQ(next_step_record(data_, data_, r, k), 1);   // any other answer goes on
    EXPECT_EQ(run_settings().esc_flag, 0);
    ASSERT_TRUE(keyboard_use_script("\"x\""));
    g_answer = keys::kEsc;
    EXPECT_EQ(next_step_record(data_, data_, r, k), 0);
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_EQ(g_messages, 2);
}

TEST_F(StartKeys, AWalkThroughASortFileIsNotLimitedAgain) {
    ASSERT_EQ(create_file("ANNP8.SRT", 20, 0, 0), 0);
    int sort = 0;
    ASSERT_EQ(open_file(&sort, "ANNP8.SRT", kModeAccelerated), 0);
    unsigned char r[kLength];
    for (const char* name : {"WILSON", "ADAMS"}) {
        // The sort entry is given no record, only the data file's handle, so the record it is to
        // point to must be read just before.
        ASSERT_EQ(read_record(data_, name, r), 0);
        char key[20] = {};
        std::memcpy(key, name, std::strlen(name));
        ASSERT_EQ(add_sort_entry(data_, sort, key), 0);
    }
    // Positions the sort file at its first entry directly, without going through the start key.
    start_read(sort, 0, "");
    // No name equals NOBODY, so a walk that applied the key again would return nothing. ADAMS
    // comes first, although added second, because entries are read in key order.
    StartKey k = start_key(kStartEQ, "NOBODY");
    std::string seen;
    while (next_step_record(data_, sort, r, k)) seen += name_of(r) + " ";
    EXPECT_EQ(seen, "ADAMS WILSON ");
}

}  // namespace
