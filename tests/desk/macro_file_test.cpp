// KV3.MAC: the key names and their codes, the definitions a text makes
// (typed text, blanks, titles, VFLD pairs, WAIT, dropped definitions, long
// names, a definition too long for the work buffer), the built-in entries,
// and the file read in text mode from the data directory or the current one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/macro_file.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tests/support/temp_dir.h"

namespace {

// A key name as written between < and >, and the code it must give. Code 0 means that the name is
// not recognised.
struct NameCase {
    const char* name;
    uint16_t code;
};

// Names match in either case, but a single character stands for itself, so a and A differ.
// Function keys are worked out from their number: F1 is 0x3B00 and each further one adds 0x100, so
// F10 is 0x4400 and FOO, read as number 0, is 0x3A00. F11 and F12 have codes of their own outside
// that rule. The Alt letters follow the keyboard's scan codes, not the alphabet, so each one is
// listed.
TEST(MacroKeyNames, EveryRowOfTheNameTable) {
    const NameCase cases[] = {
        {"a", 'a'}, {"A", 'A'}, {"<", '<'}, {" ", ' '},
        {"DATE", 249}, {"time", 248}, {"Rep", 247}, {"BEGDEF", 250}, {"enddef", 251}, {"TITLE", 252},
        {"VFLD", 253}, {"CHAR", 245},
        {"F11", 0x8500}, {"F12", 0x8600}, {"SHFTF11", 0x8700}, {"SHFTF12", 0x8800},
        {"CTRLF11", 0x8900}, {"CTRLF12", 0x8A00}, {"ALTF11", 0x8B00}, {"ALTF12", 0x8C00},
        {"F1", 0x3B00}, {"f2", 0x3C00}, {"F10", 0x4400}, {"FOO", 0x3A00},
        {"ENTER", 13}, {"ALT0", 0x8100},
        {"ALTA", 0x1E00}, {"ALTB", 0x3000}, {"ALTC", 0x2E00}, {"ALTD", 0x2000}, {"ALTE", 0x1200},
        {"ALTF", 0x2100}, {"ALTG", 0x2200}, {"ALTH", 0x2300}, {"ALTI", 0x1700}, {"ALTJ", 0x2400},
        {"ALTK", 0x2500}, {"ALTL", 0x2600}, {"ALTM", 0x3200}, {"ALTN", 0x3100}, {"ALTO", 0x1800},
        {"ALTP", 0x1900}, {"ALTQ", 0x1000}, {"ALTR", 0x1300}, {"ALTS", 0x1F00}, {"ALTT", 0x1400},
        {"ALTU", 0x1600}, {"ALTV", 0x2F00}, {"ALTW", 0x1100}, {"ALTX", 0x2D00}, {"ALTY", 0x1500},
        {"altz", 0x2C00},
        {"ALT1", 0x7800}, {"ALT9", 0x8000},
        {"CTRLA", 1}, {"CTRLZ", 26}, {"CTRLF", 6},
        {"DEL", 0x5300}, {"CTRLLFT", 0x7300}, {"CTRLPRT", 0x7200}, {"CTRLPGUP", 0x8400},
        {"CTRLRGT", 0x7400}, {"CTRLPGDN", 0x7600}, {"CTRLHOME", 0x7700}, {"CTRLEND", 0x7500},
        {"SHFTTAB", 0x0F00}, {"ALTMIN", 0x8200}, {"ALTEQUAL", 0x8300}, {"TAB", 9}, {"BKS", 8}, {"ESC", 27},
        {"ALTF1", 0x6800}, {"ALTF10", 0x7100}, {"SHFTF1", 0x5400}, {"SHFTF10", 0x5D00},
        {"CTRLF1", 0x5E00}, {"CTRLF10", 0x6700},
        {"HOME", 0x4700}, {"LFT", 0x4B00}, {"END", 0x4F00}, {"UP", 0x4800}, {"DN", 0x5000},
        {"PGUP", 0x4900}, {"RGT", 0x4D00}, {"PGDN", 0x5100}, {"INS", 0x5200},
        {"BAR", 0}, {"", 0}, {"ALTFOO", 0}, {"WAIT", 0}, {"ENTERX", 0},
    };
    for (const NameCase& c : cases) {
        // The parser needs a writable buffer, because for WAIT it puts the operand into the name.
        // The extra zeroed byte keeps the name terminated even when strncpy fills the rest.
        char name[kMacroNameMax + 1] = {};
        std::strncpy(name, c.name, kMacroNameMax);
        EXPECT_EQ(parse_macro_key_name(name), c.code) << c.name;
    }
}

// The operand is 256 plus the number, so 5 gives 261 and "90s" gives 346; text without a number
// and negative numbers give 256. It is therefore not 0 even without a usable number, which matters
// because a 0 code ends a sequence.
TEST(MacroKeyNames, WaitLeavesItsOperandInTheName) {
    struct Case {
        const char* name;
        uint16_t operand;
    };
    const Case cases[] = {{"WAIT 5", 261}, {"wait 5", 261}, {"WAIT 90s", 346}, {"WAIT x", 256}, {"WAIT -3", 256}};
    for (const Case& c : cases) {
        char name[kMacroNameMax + 1] = {};
        std::strncpy(name, c.name, kMacroNameMax);
        ASSERT_EQ(parse_macro_key_name(name), kMacroWait) << c.name;
        uint16_t operand = 0;
        // The operand lies in the first two bytes of a char array, which need not be aligned for a
        // uint16_t, so it is copied out.
        std::memcpy(&operand, name, 2);
        EXPECT_EQ(operand, c.operand) << c.name;
    }
}

// The table as "trigger: codes" lines, codes in hex, built-ins last.
std::vector<std::string> table_lines() {
    std::vector<std::string> out;
    for (const MacroEntry& e : macro_table().entries) {
        // A trigger of 0 marks the first unused entry and so the end of the table.
        if (e.trigger_key == 0) break;
        char line[32];
        std::snprintf(line, sizeof line, "%04X:", e.trigger_key);
        std::string s = line;
        // An entry may have no sequence at all; it then prints as its trigger alone, as an empty
        // one does.
        for (const uint16_t* p = e.sequence; p && *p; ++p) {
            std::snprintf(line, sizeof line, " %X", *p);
            s += line;
        }
        out.push_back(s);
    }
    return out;
}

// The codes of DATE, TIME and REP (249, 248 and 247), in the order they stand in the table. They
// carry no key codes of their own, so nothing follows the colon.
const std::vector<std::string> kBuiltins = {"00F9:", "00F8:", "00F7:"};

std::vector<std::string> with_builtins(std::vector<std::string> lines) {
    lines.insert(lines.end(), kBuiltins.begin(), kBuiltins.end());
    return lines;
}

// The macro table is shared by the whole program, so it is cleared on both sides of each test.
class MacroText : public ::testing::Test {
protected:
    void SetUp() override { clear_macro_table(); }
    void TearDown() override { clear_macro_table(); }
    // Loads a text and returns the resulting table. Each load replaces the table: tests call this
    // repeatedly without clearing and expect only the latest text's entries.
    std::vector<std::string> load(const std::string& text) {
        load_macro_text(text.data(), text.size());
        return table_lines();
    }
};

// In the expected lines a WAIT takes two codes, F6 and its operand, so <WAIT 5> shows as F6 105
// (256 + 5 in hex). VFLD alternates between FD and FE, starting with FD in each definition.
TEST_F(MacroText, DefinitionsBecomeEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> entries;   // before the built-ins
    };
    const std::string long_word(25, 'x');
    const Case cases[] = {
        {"typed text and names", "<BEGDEF><F2>Smith<ENTER><ENDDEF>", {"3C00: 53 6D 69 74 68 D"}},
        {"blanks are keys, line breaks are not", "<BEGDEF><F3>\n  a b\n<ENDDEF>", {"3D00: 20 20 61 20 62"}},
        {"a VFLD pair, a tab and the date", "<BEGDEF><ALTN><VFLD><VFLD><TAB><DATE><ENDDEF>",
         {"3100: FD FE 9 F9"}},
        {"VFLD pairs start again in each definition",
         "<BEGDEF><F1><VFLD><ENDDEF><BEGDEF><F2><VFLD><VFLD><VFLD><ENDDEF>", {"3B00: FD", "3C00: FD FE FD"}},
        {"WAIT and wait are one", "<BEGDEF><F4><WAIT 5>x<wait 5><ENDDEF>", {"3E00: F6 105 78 F6 105"}},
        {"a and A are two keys", "<BEGDEF><a>1<ENDDEF><BEGDEF><A>2<ENDDEF>", {"0061: 31", "0041: 32"}},
        {"an unrecognised name drops its definition only",
         "<BEGDEF><F5>a<BAR>b<ENDDEF><BEGDEF><F6>ok<ENDDEF>", {"4000: 6F 6B"}},
        {"FOO is the F rule without a number", "<BEGDEF><F7><FOO><ENDDEF>", {"4100: 3A00"}},
        {"titles are comments, their names still count",
         "<TITLE>about <F9>this file<TITLE><BEGDEF><F8>go<ENDDEF>", {"4200: 67 6F"}},
        {"the trigger is the first key after BEGDEF or ENDDEF",
         "junk<BEGDEF><F1>a<ENDDEF><F2>b<ENDDEF>", {"3B00: 61", "3C00: 62"}},
        {"triggers Ctrl-End, Ctrl-Home and Enter are dropped",
         "<BEGDEF><CTRLEND>a<ENDDEF><BEGDEF><CTRLHOME>b<ENDDEF><BEGDEF><ENTER>c<ENDDEF>", {}},
        {"what no ENDDEF closes is dropped", "<BEGDEF><F1>a<ENDDEF><BEGDEF><F2>b", {"3B00: 61"}},
        {"an empty definition makes no entry", "<BEGDEF><ENDDEF><BEGDEF><F1><ENDDEF>", {"3B00:"}},
        {"a further < starts the name afresh", "<BEGDEF><F1><xx<ENTER><ENDDEF>", {"3B00: D"}},
        // 20 characters name nothing: they are typed, the 21st is lost,
        // the rest and the '>' are typed too.
        {"a name longer than 20 characters", "<BEGDEF><F1><" + long_word + "><ENDDEF>",
         {"3B00:" + [] {
              // Of the 25 x's, 20 are typed, the 21st is lost and the last four are typed, which
              // makes 24 times 78 before the 3E of the '>'.
              std::string s;
              for (int i = 0; i < 20; ++i) s += " 78";
              return s + " 78 78 78 78 3E";
          }()}},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.text), with_builtins(c.entries)) << c.name;
}

TEST_F(MacroText, ADefinitionTooLongForTheWorkBufferIsDroppedAndTheNextLoads) {
    // Trigger, 4094 codes and the terminator fill the 4096-code buffer.
    const std::string fits = "<BEGDEF><F1>" + std::string(kMacroWorkCodes - 2, 'a') + "<ENDDEF>";
    // One code more than fits, which leaves no room for the terminator.
    const std::string too_long = "<BEGDEF><F2>" + std::string(kMacroWorkCodes - 1, 'b') + "<ENDDEF>";
    const std::vector<std::string> lines = load(fits + too_long + "<BEGDEF><F3>c<ENDDEF>");
    // F1, F3 and the three built-ins; the F2 definition is gone.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 5), "3B00:");
    // "3B00:" is 5 characters, and each code adds a blank and two hex digits.
    EXPECT_EQ(lines[0].size(), 5 + 3 * (kMacroWorkCodes - 2));
    EXPECT_EQ(lines[1], "3D00: 63");
    // The same with a long name's characters and a WAIT at the edge.
    const std::string wait_at_edge =
        "<BEGDEF><F4>" + std::string(kMacroWorkCodes - 3, 'd') + "<WAIT 1><ENDDEF><BEGDEF><F5>e<ENDDEF>";
    // The trigger and 4093 d's fill 4094 codes, and the WAIT's two bring that to 4096. The
    // terminator no longer fits, so the whole definition is dropped and only F5 loads.
    EXPECT_EQ(load(wait_at_edge), with_builtins({"3F00: 65"}));
}

// More definitions than the table holds: the first 47 are kept, the rest are dropped, and the last
// three places go to the built-ins.
TEST_F(MacroText, TheTableKeepsRoomForTheBuiltIns) {
    std::string text;
    // The F rule takes numbers beyond the real function keys, which gives sixty different
    // triggers.
    for (int i = 1; i <= 60; ++i) text += "<BEGDEF><F" + std::to_string(i) + ">x<ENDDEF>";
    const std::vector<std::string> lines = load(text);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kMacroEntries));
    // 0x3A00 plus 47 times 0x100 is 0x6900.
    EXPECT_EQ(lines[46], "6900: 78");   // F47, the last definition that fits
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), kBuiltins);
}

TEST_F(MacroText, TheFileIsReadInTextModeFromTheDataDirectoryElseTheCurrentOne) {
    TempDir dir;
    reset_run_settings();
    // This directory does not exist yet, so the first loads fall back to the current directory.
    std::strcpy(run_settings().data_dir, "DATA");
    // Without the file there is no table, and no built-in entry either.
    load_macro_file(kMacroFileName);
    EXPECT_TRUE(table_lines().empty());

    // CR LF ends lines; Ctrl-Z ends the text.
    write_file(dir.file("KV3.MAC"), "<BEGDEF><F1>\r\nab\r\n<ENDDEF>\x1A<BEGDEF><F2>x<ENDDEF>");
    load_macro_file(kMacroFileName);
    // The F2 definition stands after the Ctrl-Z and is not read.
    EXPECT_EQ(table_lines(), with_builtins({"3B00: 61 62"}));

    // From here on both places have a KV3.MAC. Only F3 may load, which shows that the data
    // directory comes first and that the two files are not merged.
    std::filesystem::create_directory(dir.file("DATA"));
    write_file(dir.file("DATA/KV3.MAC"), "<BEGDEF><F3>c\r<ENDDEF>");
    load_macro_file(kMacroFileName);
    EXPECT_EQ(table_lines(), with_builtins({"3D00: 63 D"}));   // a CR alone is a key
}

// A KV3.MAC that never ends (a pipe no one writes, a device) or is
// larger than any macro file is not read: the desk goes on without
// macros, and standard error says why.
TEST_F(MacroText, AFileThatIsNoPlainFileOrTooLargeIsNotRead) {
    TempDir dir;
    reset_run_settings();
    struct Case {
        const char* name;
        // Creates the file inside the loop, since every case uses the same name and the one before
        // must be gone first.
        std::function<void()> make;
        const char* said;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(mkfifo(dir.file("KV3.MAC").c_str(), 0600), 0); }, "not a plain file"},
        {"a device", [&] { std::filesystem::create_symlink("/dev/zero", dir.file("KV3.MAC")); }, "not a plain file"},
        {"too large",
         [&] { write_file(dir.file("KV3.MAC"), "<BEGDEF><F1>a<ENDDEF>" + std::string(kMacroFileMaxBytes, ' ')); },
         "larger than 1024 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Does nothing when there is no such file, as in the first round, and removes the symbolic
        // link itself, not the device it points to.
        std::filesystem::remove(dir.file("KV3.MAC"));
        c.make();
        testing::internal::CaptureStderr();
        load_macro_file(kMacroFileName);
        const std::string err = testing::internal::GetCapturedStderr();
        // The too-large file begins with a valid definition, so an empty table shows that it was
        // refused whole and not read up to the limit.
        EXPECT_TRUE(table_lines().empty());
        EXPECT_NE(err.find(std::string("KV3.MAC: ") + c.said + ": no keystroke macros are loaded"),
                  std::string::npos)
            << err;
    }
}

TEST_F(MacroText, LoadingKeepsAPendingMacroPlaying) {
    // An empty script leaves playback as the only source of keys.
    ASSERT_TRUE(keyboard_use_script(""));
    // The x is an ordinary key, while the p becomes a trigger only through the table loaded after
    // playback has started.
    const uint16_t pending[] = {'x', 'p', 0};
    start_macro_playback(pending);
    load(std::string("<BEGDEF>p<F1><ENDDEF>"));
    // The pending keys play on, and meet the table just loaded.
    EXPECT_EQ(get_key(), 'x');
    // The pending p was looked up in the new table and replaced by its sequence, F1.
    EXPECT_EQ(get_key(), 0x3B00);
    // Both the pending keys and the macro they set off are used up.
    EXPECT_FALSE(macro_playback().playing);
}

}  // namespace
