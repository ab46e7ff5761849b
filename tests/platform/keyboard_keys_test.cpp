// The key table, the terminal decoder and the key-script parser.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/key_script.h"
#include "platform/keyboard/keyboard.h"
#include "platform/keyboard/terminal_keys.h"

namespace {

// Keys with a character of their own have it as their code, like Enter at 13. The others carry a
// scan code in the high byte over a zero low byte, like F1 at 0x3B00. The table is checked both
// ways, so the spelling here must be exactly the one key_name() gives back.
TEST(KeyTable, NamesAndCodes) {
    struct Case {
        const char* name;
        uint16_t code;
    } cases[] = {
        {"Enter", 13},        {"Esc", 27},           {"Tab", 9},            {"Backspace", 8},
        {"Shift-Tab", 0x0F00}, {"F1", 0x3B00},       {"F10", 0x4400},       {"F11", 0x8500},
        {"F12", 0x8600},      {"Shift-F1", 0x5400},  {"Ctrl-F1", 0x5E00},   {"Alt-F1", 0x6800},
        {"Alt-F10", 0x7100},  {"Shift-F12", 0x8800}, {"Ctrl-F12", 0x8A00},  {"Alt-F12", 0x8C00},
        {"Alt-V", 0x2F00},    {"Alt-A", 0x1E00},     {"Alt-Z", 0x2C00},     {"Alt-Q", 0x1000},
        {"Alt-1", 0x7800},    {"Alt-0", 0x8100},     {"Up", 0x4800},        {"Down", 0x5000},
        {"Left", 0x4B00},     {"Right", 0x4D00},     {"Home", 0x4700},      {"End", 0x4F00},
        {"PgUp", 0x4900},     {"PgDn", 0x5100},      {"Ins", 0x5200},       {"Del", 0x5300},
        {"Ctrl-Left", 0x7300}, {"Ctrl-Right", 0x7400}, {"Ctrl-End", 0x7500}, {"Ctrl-Home", 0x7700},
        {"Ctrl-PgUp", 0x8400}, {"Ctrl-PgDn", 0x7600}, {"Ctrl-A", 1},         {"Ctrl-Z", 26},
    };
    for (const auto& c : cases) {
        uint16_t code = 0;
        EXPECT_TRUE(key_code_from_name(c.name, &code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(key_name(c.code), c.name);
    }
    uint16_t code = 0;
    // Lookup by name ignores case, though key_name() returns one fixed spelling.
    EXPECT_TRUE(key_code_from_name("pgdn", &code));
    EXPECT_EQ(code, 0x5100);
    EXPECT_FALSE(key_code_from_name("F13", &code));
    // A modifier with no key after it is refused rather than read as a key.
    EXPECT_FALSE(key_code_from_name("Alt-", &code));
    EXPECT_EQ(key_name('a'), "a");
    // A code without a name comes back as four hex digits, so every code can still be shown.
    EXPECT_EQ(key_name(0x00F5), "0x00F5");
}

// One key arrives in several spellings, as F1 does in the first three cases. The number after the
// semicolon is the modifier: with P (F1), 2 gives Shift, 3 Alt and 5 Ctrl. UTF-8 characters become
// their single code page 437 byte, so the two bytes of é give 0x82.
TEST(TerminalKeys, SequencesOfXtermTmuxAndConsoles) {
    struct Case {
        const char* bytes;
        uint16_t code;
    } cases[] = {
        {"\x1bOP", 0x3B00},     {"\x1b[11~", 0x3B00},   {"\x1b[[A", 0x3B00},    {"\x1bOS", 0x3E00},
        {"\x1b[15~", 0x3F00},   {"\x1b[21~", 0x4400},   {"\x1b[24~", 0x8600},   {"\x1b[1;2P", 0x5400},
        {"\x1b[1;5P", 0x5E00},  {"\x1b[1;3P", 0x6800},  {"\x1b[15;2~", 0x5800}, {"\x1b[21;3~", 0x7100},
        {"\x1b[24;5~", 0x8A00}, {"\x1bO2P", 0x5400},    {"\x1b[A", 0x4800},     {"\x1bOA", 0x4800},
        {"\x1b[D", 0x4B00},     {"\x1b[1;5D", 0x7300},  {"\x1b[1;5C", 0x7400},  {"\x1b[H", 0x4700},
        {"\x1b[1~", 0x4700},    {"\x1b[7~", 0x4700},    {"\x1bOF", 0x4F00},     {"\x1b[4~", 0x4F00},
        {"\x1b[1;5F", 0x7500},  {"\x1b[1;5H", 0x7700},  {"\x1b[2~", 0x5200},    {"\x1b[3~", 0x5300},
        {"\x1b[5~", 0x4900},    {"\x1b[6~", 0x5100},    {"\x1b[6;5~", 0x7600},  {"\x1b[5^", 0x8400},
        {"\x1b[Z", 0x0F00},     {"\x1bv", 0x2F00},      {"\x1bV", 0x2F00},      {"\x1b" "1", 0x7800},
        {"\r", 13},             {"\n", 13},             {"\x7f", 8},            {"\t", 9},
        {"a", 'a'},             {"\xc3\xa9", 0x82},     {"\xe2\x95\x94", 0xC9},
    };
    for (const auto& c : cases) {
        DecodedKey k = decode_terminal_key(c.bytes, true);
        // The whole sequence has to be consumed, or its tail would be read as typed characters.
        // The message prints from the second byte on, which keeps a raw Esc off the terminal.
        EXPECT_EQ(k.consumed, static_cast<int>(std::string(c.bytes).size())) << c.bytes + 1;
        EXPECT_EQ(k.code, c.code) << c.bytes + 1;
    }
}

TEST(TerminalKeys, LoneEscWaitsOnlyForTheTimeout) {
    // Zero bytes consumed means "not decidable yet". With the flag true more input may follow, so
    // a lone Esc waits; with false it is the Esc key itself.
    EXPECT_EQ(decode_terminal_key("\x1b", true).consumed, 0);
    DecodedKey esc = decode_terminal_key("\x1b", false);
    EXPECT_EQ(esc.consumed, 1);
    EXPECT_EQ(esc.code, 27);
    // Cut-off sequences wait in the same way, both an escape sequence and the first byte of a
    // UTF-8 character.
    EXPECT_EQ(decode_terminal_key("\x1b[1;", true).consumed, 0);
    EXPECT_EQ(decode_terminal_key("\xc3", true).consumed, 0);
    // A second Esc settles the first one at once. Only one byte is taken, leaving \x1b[A to be
    // decoded as Up by the next call.
    DecodedKey two = decode_terminal_key("\x1b\x1b[A", true);   // Esc, then Up
    EXPECT_EQ(two.consumed, 1);
    EXPECT_EQ(two.code, 27);
    // A well-formed but unknown sequence is swallowed whole: its five bytes go, code 0 says there
    // is no key, and the x stays for the next call.
    DecodedKey unknown = decode_terminal_key("\x1b[99~x", true);
    EXPECT_EQ(unknown.consumed, 5);
    EXPECT_EQ(unknown.code, 0);
}

TEST(KeyScript, TokensTextAndCodes) {
    // Quoted text yields one key per character: the blank counts, \" is a plain quote and the two
    // bytes of é make one key. The comment runs only to the line end, so Alt-V after it is read.
    // Break travels in the same list under its own marker.
    KeyScript s = parse_key_script("Enter \"a b\" 0x3B00 # a comment\n Alt-V \"\\\"\xc3\xa9\" Break");
    ASSERT_EQ(s.error, "");
    std::vector<uint32_t> want = {13, 'a', ' ', 'b', 0x3B00, 0x2F00, '"', 0x82, kScriptBreak};
    EXPECT_EQ(s.keys, want);
    // The error names the offending token, so a script's writer can find it.
    EXPECT_NE(parse_key_script("Enter Bogus").error.find("Bogus"), std::string::npos);
    EXPECT_NE(parse_key_script("\"open").error, "");
    EXPECT_NE(parse_key_script("0x0000").error, "");
    // An empty script is valid and simply has no keys.
    EXPECT_TRUE(parse_key_script("").keys.empty());
}

TEST(ScriptedKeyboard, ReadsInOrderThenEndsWith66) {
    ASSERT_TRUE(keyboard_use_script("\"ab\" F7"));
    EXPECT_TRUE(bios_key_ready());
    EXPECT_EQ(bios_read_key(), 'a');
    EXPECT_EQ(bios_read_key(), 'b');
    EXPECT_EQ(bios_read_key(), 0x4100);
    EXPECT_FALSE(bios_key_ready());
    EXPECT_TRUE(keyboard_exhausted());
    EXPECT_FALSE(bios_wait_key(50));
    // With no keys left, a read ends the process instead of waiting forever. EXPECT_EXIT runs the
    // call in a child process, so the test program itself goes on.
    EXPECT_EXIT(bios_read_key(), ::testing::ExitedWithCode(66), "key script ended");
}

int g_breaks = 0;
void count_break() { ++g_breaks; }

TEST(ScriptedKeyboard, BreakRunsTheInstalledHandler) {
    // The counter is global because the handler is a plain function, so it starts from zero here.
    g_breaks = 0;
    set_break_handler(count_break);
    ASSERT_TRUE(keyboard_use_script("Break \"a\" Break Break"));
    // The leading Break is dispatched on the way to the a: the handler runs once and the caller
    // sees only the key.
    EXPECT_EQ(bios_read_key(), 'a');
    EXPECT_EQ(g_breaks, 1);
    // Two Breaks remain and no key follows. Looking for one runs the handler for both, taking the
    // count from 1 to 3, and then reports that nothing is ready.
    EXPECT_FALSE(bios_key_ready());   // the status test dispatches too
    EXPECT_EQ(g_breaks, 3);
    // Removing the handler restores the default checked next: a Break then kills the process with
    // SIGINT. The script is loaded inside the death test, so only the child process meets it.
    set_break_handler(nullptr);
    EXPECT_EXIT(
        {
            keyboard_use_script("Break \"a\"");
            bios_read_key();
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
