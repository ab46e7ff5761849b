// key_available and get_key with keystroke macros: nesting, pauses, the
// timed wait on a test clock, the built-in texts and Ctrl-End.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/keyboard/keyboard_input.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "tests/support/screen_cells.h"

namespace {

int64_t g_fake_ms = 0;
int64_t fake_ms() { return g_fake_ms; }
void fake_sleep(int64_t ms) { g_fake_ms += ms; }

int64_t g_epoch = 0;
int64_t fake_epoch() { return g_epoch + (g_fake_ms - 1000000) / 1000; }

class Macros : public ::testing::Test {
protected:
    void SetUp() override {
        clear_macro_table();
        reset_run_settings();
        g_fake_ms = 1000000;
        set_monotonic_source(fake_ms, fake_sleep);
        g_epoch = local_epoch(1994, 3, 7, 14, 5, 0);
        set_epoch_source(fake_epoch);
    }
    void TearDown() override {
        clear_macro_table();
        set_monotonic_source(nullptr);
        set_epoch_source(nullptr);
    }
    void keys(const char* script) { ASSERT_TRUE(keyboard_use_script(script)); }
    void define(uint16_t trigger, std::vector<uint16_t> codes) {
        codes.push_back(0);
        ASSERT_EQ(add_macro_entry(trigger, codes.data()), 0);
    }
    std::string take(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            EXPECT_NE(key_available(), 0);
            s += static_cast<char>(get_key());
        }
        return s;
    }
};

TEST_F(Macros, CtrlEndIsSwallowedAndKeysPassWithoutATable) {
    keys("Ctrl-End \"a\" F1 0x00F5 0x00FD");
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(get_key(), keys::kF1);
    EXPECT_EQ(get_key(), 245);   // control codes typed at the keyboard are characters
    EXPECT_EQ(get_key(), 253);
    EXPECT_EQ(keyboard_keys_left(), 0);
}

TEST_F(Macros, AssignedKeyPlaysItsSequenceAndFirstEntryWins) {
    define(keys::kF1, {'a', 'b'});
    define(keys::kF1, {'x'});
    keys("F1 \"z\"");
    EXPECT_EQ(take(3), "abz");
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Macros, SequencesNestAndATailKeyReplacesTheLevel) {
    define(keys::kF2, {'i', 'j'});
    define(keys::kF1, {'a', keys::kF2, 'b'});
    define(keys::kF3, {'c', keys::kF2});
    keys("F1 F3");
    EXPECT_EQ(take(1), "a");
    EXPECT_EQ(take(1), "i");
    EXPECT_EQ(macro_playback().depth, 2);
    EXPECT_EQ(take(2), "jb");
    EXPECT_EQ(take(2), "ci");
    EXPECT_EQ(macro_playback().depth, 1);   // F2 replaced F3's closed level
    EXPECT_EQ(take(1), "j");
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Macros, SelfReachingSequenceStopsAtTheNinthLevel) {
    define(keys::kF5, {keys::kF5, 'x'});
    keys("F5");
    // Nine levels open; the F5 that would open a tenth comes back as a key.
    EXPECT_EQ(get_key(), keys::kF5);
    EXPECT_EQ(macro_playback().depth, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(get_key(), 'x');
    EXPECT_FALSE(macro_playback().playing);
    EXPECT_EQ(macro_playback().stack[0], nullptr);
}

// A definition that ends in its own trigger (or two that end in each
// other's) would start again for ever without a key: it is stopped, and
// the keyboard is read again. One that types a key each time it starts
// itself stops after as many starts.
TEST_F(Macros, AMacroThatPlaysItselfIsStopped) {
    const std::vector<std::vector<uint16_t>> loops[] = {
        {{keys::kF1}},
        {{keys::kF2}, {keys::kF1}},
        {{'a', keys::kF1}},
    };
    for (const auto& loop : loops) {
        clear_macro_table();
        // Key labels on the message row do not run on after the message.
        for (int c = 0; c < kScreenColumns; ++c) screen_cells()[22 * kScreenColumns + c] = 0x0700 | 'K';
        for (size_t i = 0; i < loop.size(); ++i) define(static_cast<uint16_t>(keys::kF1 + i * 0x100), loop[i]);
        keys("F1 \"z\"");
        uint16_t key = 0;
        int typed = 0;
        while ((key = get_key()) == 'a') ++typed;
        EXPECT_EQ(key, 'z');
        EXPECT_LT(typed, 1000);
        EXPECT_FALSE(macro_playback().playing);
        EXPECT_EQ(screen_text(22, 2, 76), std::string("A keystroke macro plays itself over and over: it was stopped") +
                                              std::string(16, ' '));
    }
}

// Esc typed while macros play macros (a definition that plays itself),
// or while such a one waits, stops the playback; the Esc is taken. Keys
// typed ahead of a plain sequence wait for it.
TEST_F(Macros, EscStopsMacrosThatPlayMacros) {
    define(keys::kF1, {'a', keys::kF1});
    define(keys::kF2, {kMacroWait, 256 + 3600, 'b'});
    define(keys::kF3, {keys::kF2});
    define(keys::kF4, {'p', 'q'});
    keys("F1 Esc \"z\" F3 Esc \"y\" F4 Esc");
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(get_key(), 'z');
    EXPECT_FALSE(macro_playback().playing);
    const int64_t start = g_fake_ms;
    EXPECT_EQ(get_key(), 'y');
    EXPECT_LT(g_fake_ms - start, 1000);
    EXPECT_EQ(take(2), "pq");
    EXPECT_EQ(get_key(), keys::kEsc);
}

TEST_F(Macros, VfldPauseReturnsTypedKeysUntilEnterWithATone) {
    define(keys::kF1, {'a', kMacroVfld, kMacroVfldEnd, 'b'});
    define(keys::kF2, {'q'});
    keys("F1 \"xy\" F2 Enter");
    int tones = console_tone_count();
    EXPECT_EQ(take(1), "a");
    EXPECT_EQ(get_key(), 'x');
    EXPECT_EQ(get_key(), 'y');
    EXPECT_EQ(get_key(), keys::kF2);   // an assigned key typed in a pause is plain
    EXPECT_EQ(get_key(), 'b');         // Enter ended the pause and is not returned
    EXPECT_EQ(console_tone_count() - tones, 4);
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Macros, CharPauseReturnsOneKeyEvenEnter) {
    define(keys::kF1, {kMacroChar, 'b'});
    keys("F1 Enter");
    EXPECT_EQ(get_key(), keys::kEnter);
    EXPECT_EQ(get_key(), 'b');
}

TEST_F(Macros, CtrlEndEndsAllLevelsFromSequenceOrPause) {
    define(keys::kF2, {'i', keys::kCtrlEnd, 'j'});
    define(keys::kF1, {keys::kF2, 'b'});
    define(keys::kF3, {kMacroVfld, 'c'});
    keys("F1 \"k\" F3 Ctrl-End \"m\"");
    EXPECT_EQ(get_key(), 'i');
    EXPECT_EQ(get_key(), 'k');   // outer level ended too
    EXPECT_FALSE(macro_playback().playing);
    EXPECT_EQ(get_key(), 'm');   // Ctrl-End in F3's pause ended it
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Macros, DateTimeAndRepTexts) {
    std::memcpy(run_settings().user_code, "ABC ", 4);
    ASSERT_EQ(add_builtin_macro_entries(), 0);
    define(keys::kF1, {kMacroDate, kMacroTime, kMacroRep});
    keys("F1 0x00F9");
    EXPECT_EQ(take(11), " 03/07/1994");
    EXPECT_EQ(take(6), " 14:05");
    EXPECT_EQ(take(4), " ABC");
    EXPECT_EQ(take(11), " 03/07/1994");   // typed at the keyboard it plays too
    EXPECT_EQ(current_date_time().year, 1994);
}

TEST_F(Macros, TimedWaitEndsWhenReachedOrPassedAcrossMidnight) {
    g_epoch = local_epoch(1994, 3, 7, 23, 59, 30);
    define(keys::kF1, {'a', kMacroWait, 256 + 90, 'b'});
    keys("F1");
    EXPECT_EQ(take(1), "a");
    EXPECT_EQ(key_available(), 0);
    EXPECT_TRUE(macro_playback().waiting);
    EXPECT_EQ(macro_playback().wait_hour, 0);
    EXPECT_EQ(macro_playback().wait_minute, 1);
    EXPECT_EQ(macro_playback().wait_second, 0);
    g_fake_ms += 89000;
    EXPECT_EQ(key_available(), 0);
    g_fake_ms += 5000;   // a poll that comes late still ends it
    EXPECT_EQ(key_available(), 1);
    EXPECT_EQ(get_key(), 'b');
}

TEST_F(Macros, GetKeyWithoutPollingSleepsThroughTheWait) {
    define(keys::kF1, {kMacroWait, 256 + 3, 'b'});
    keys("F1");
    int64_t start = g_fake_ms;
    EXPECT_EQ(get_key(), 'b');
    EXPECT_GE(g_fake_ms - start, 3000);
}

TEST_F(Macros, LevelStandingOnItsEndClosesAndReadsOn) {
    define(keys::kF1, {'a', kMacroWait, 256});        // ends right after the wait
    define(keys::kF2, {keys::kF1, 'z'});
    define(keys::kF3, {kMacroChar});                  // ends right after a pause
    keys("F2 F3 \"q\" \"r\"");
    EXPECT_EQ(take(1), "a");
    EXPECT_EQ(take(1), "z");
    EXPECT_EQ(get_key(), 'q');
    EXPECT_EQ(get_key(), 'r');
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Macros, EntryWithoutSequenceIsEmptied) {
    define(keys::kF1, {'a'});
    uint16_t* kept = macro_table().entries[0].sequence;
    macro_table().entries[0].sequence = nullptr;   // as when memory ran out at load
    keys("F1");
    EXPECT_EQ(get_key(), keys::kF1);
    EXPECT_EQ(macro_table().entries[0].trigger_key, 0);
    std::free(kept);
}

TEST_F(Macros, PendingSequenceFromOutside) {
    static const uint16_t pending[] = {'h', 'i', 0};
    keys("\"!\"");
    start_macro_playback(pending);
    EXPECT_EQ(take(3), "hi!");
}

TEST_F(Macros, TableHoldsFiftyEntries) {
    const uint16_t seq[] = {'x', 0};
    for (int i = 0; i < kMacroEntries; ++i) EXPECT_EQ(add_macro_entry(static_cast<uint16_t>(0x3B00 + i), seq), 0);
    EXPECT_EQ(add_macro_entry(0x7000, seq), 1);
}

TEST(KeyScriptEnd, ReadingPastTheScriptEndsWith66) {
    EXPECT_EXIT(
        {
            keyboard_use_script("\"a\"");
            get_key();
            get_key();
        },
        ::testing::ExitedWithCode(66), "key script ended");
}

}  // namespace
