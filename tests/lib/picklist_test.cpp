// The lettered pick list over small code files: start keys, pages and the
// pause, letter choice, PgUp, blanking of values not in the file, window
// placement, description order and the F7 labels.
//
// Key scripts count as typed ahead: before each record the list finds a key
// waiting, drops it and asks (message 19), so each record listed while the
// script still holds keys takes two of them ("Right Right" goes on).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/picklist/pick_list.h"
#include "tests/lib/forms_fixture.h"

namespace {

// Each quoted key is the prefix of a code file. "N" has 20 records, three more than a page of 17
// rows, and "I" has a code that does not begin with CA, so a filter by the typed value can be
// seen.
const char* kFixture = R"yaml(
databases:
  - {name: TEST, title: "Test", data_dir: DATA}
messages:
  0: "Press a key:"
  18: "Esc stops"
  19: "Letter chooses"
  20: "Press any key"
  21: "Nothing matches"
  30: "No memory"
  73: "End of list - letter chooses"
codes:
  "3": [[AK, Alaska], [AL, Alabama], [AZ, Arizona], [CA, California]]
  "0": [[CAL, Call], [FAX, Fax], [MTG, Meeting]]
  "I": [[CA, Canada], [CAL, Calgary], [CAR, Cardiff], [CO, Colombo]]
  "N": [[N01, One], [N02, Two], [N03, Three], [N04, Four], [N05, Five], [N06, Six], [N07, Seven],
        [N08, Eight], [N09, Nine], [N10, Ten], [N11, Eleven], [N12, Twelve], [N13, Thirteen],
        [N14, Fourteen], [N15, Fifteen], [N16, Sixteen], [N17, Seventeen], [N18, Eighteen],
        [N19, Nineteen], [N20, Twenty]]
codes_sys:
  "2": [[EQ, Equal to], [PM, Begins with]]
)yaml";

// A short name for the list shared with the output tests; the screens go into the same place.
std::vector<std::vector<std::string>>& g_seen = seen_screens();

// n pauses that go on listing.
std::string go_on(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Right Right ";
    return s;
}

class PickList : public ScreenFixture {
protected:
    // With the cursor in column 5 the window opens in the right half, which is why most tests read
    // from column 42. NAME-SORT is removed in case the surrounding environment sets it.
    void SetUp() override {
        build(kFixture);
        std::snprintf(run_settings().data_dir, sizeof run_settings().data_dir, "DATA");
        set_cursor(0, 10, 5);
        unsetenv("NAME-SORT");
    }
    void TearDown() override {
        // A test may have switched to description order, and the environment would carry that into
        // the next one.
        unsetenv("NAME-SORT");
        ScreenFixture::TearDown();
    }
    // Runs the list with the script; every key must be used.
    int pick(const std::string& script, const ListDescriptor& d, char* value, int width, uint16_t* key,
             const char* title = "Codes") {
        // The helper returns a value, so it cannot use ASSERT; a script that cannot be read is
        // noted and the list still runs.
        EXPECT_TRUE(keyboard_use_script(script));
        const int r = pick_from_list(&d, value, key, width, title);
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return r;
    }
    // The code column of the lettered lines seen on the last captured screen.
    std::vector<std::string> codes_seen(int left, int width) const {
        std::vector<std::string> out;
        const auto& rows = g_seen.back();
        for (int r = 4; r <= 20; ++r) {
            std::string cell = rows[static_cast<size_t>(r)].substr(static_cast<size_t>(left), static_cast<size_t>(width));
            // Lines fill the page from the top, so the first blank cell ends the list. It also
            // means that the trimming below meets a character that is not blank and cannot empty
            // the cell.
            if (cell[0] == ' ') break;
            while (cell.back() == ' ') cell.pop_back();
            out.push_back(cell);
        }
        return out;
    }
};

TEST_F(PickList, FullWidthValueListsAllFromTheStartAndStaysWhenLeft) {
    // The value fills both characters of the field, so it does not narrow the list and all four
    // records appear.
    const ListDescriptor d = make_list_descriptor("P3.DAT", "3", 12, 20);
    char value[3] = "CA";
    // The key starts at a value the list does not give back here, so the 0 checked at the end must
    // have been written.
    uint16_t key = 99;
    // Four records take four pairs of keys; Break then captures the question at the end of the
    // list, and Esc leaves it.
    EXPECT_EQ(pick(go_on(4) + "Break Esc", d, value, 2, &key), 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(codes_seen(42, 6), (std::vector<std::string>{"A  AK", "B  AL", "C  AZ", "D  CA"}));
    // The 26 columns are 2 for the code, 20 for the description and 4 for the letter and spacing.
    EXPECT_EQ(g_seen[0][5].substr(42, 26), "B  AL Alabama             ");
    EXPECT_EQ(std::string(value, 2), "CA");
    EXPECT_EQ(key, 0);
}

TEST_F(PickList, ShortValueListsOnlyTheCodesItBeginsAndIsBlankedWhenNotACode) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "I", 12, 20);
    // Two characters in a field of nine leave it partly filled, so they act as the start of the
    // codes wanted: CA, CAL and CAR are listed and CO is not.
    char value[10] = "CA       ";
    uint16_t key = 99;
    EXPECT_EQ(pick(go_on(3) + "Break Esc", d, value, 9, &key), 1);
    const std::vector<std::string> seen = codes_seen(42, 20);
    EXPECT_EQ(seen, (std::vector<std::string>{"A  CA Canada", "B  CAL Calgary", "C  CAR Cardiff"}));
    // Leaving without a choice blanks all nine characters here, not just the two that were typed.
    EXPECT_EQ(std::string(value, 9), std::string(9, ' '));
    EXPECT_EQ(key, 0);
}

TEST_F(PickList, EighteenthRecordWaitsForTheKeyAtTheFullPage) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "N", 12, 20);
    char value[4] = "N05";
    uint16_t key = 99;
    // Seventeen pairs show a full page. For the eighteenth record Right is the key dropped as
    // typed ahead, and the question that follows is the one captured.
    pick(go_on(17) + "Right Break Esc", d, value, 3, &key);
    ASSERT_EQ(g_seen.size(), 1u);
    // A width of 3 covers only the letter and its two blanks, so each trimmed cell is the letter
    // alone and Q is the seventeenth.
    const std::vector<std::string> seen = codes_seen(42, 3);
    ASSERT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen.back(), "Q");
    EXPECT_EQ(g_seen[0][20].substr(44, 5), " N17 ");
    // N05 is a code in the file, so Esc leaves it in the field.
    EXPECT_EQ(std::string(value, 3), "N05");
    EXPECT_EQ(key, 0);
}

TEST_F(PickList, NextPageStartsAtTheTopAndPgUpBringsBackTheFirst) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "N", 12, 20);
    char value[4] = "   ";
    uint16_t key = 0;
    // Page 1, then page 2 (N18 to N20), the end question, PgUp, page 1 again.
    pick(go_on(17) + "Right PgDn " + go_on(2) + "Break PgUp " + go_on(17) + "Right Break Esc", d, value, 3, &key);
    ASSERT_EQ(g_seen.size(), 2u);
    // PgDn answers the question at the full page, and the eighteenth record becomes the first line
    // of the next page.
    EXPECT_EQ(g_seen[0][4].substr(44, 5), " N18 ");
    EXPECT_EQ(g_seen[0][6].substr(44, 5), " N20 ");
    // The second page has three lines on rows 4 to 6. A blank row 7 shows that the lines of the
    // first page are gone.
    EXPECT_EQ(g_seen[0][7].substr(42, 7), std::string(7, ' '));
    EXPECT_EQ(g_seen[1][4].substr(44, 5), " N01 ");
    EXPECT_EQ(g_seen[1][20].substr(44, 5), " N17 ");
}

TEST_F(PickList, PgUpInDescriptionOrderGoesBackByTheDescription) {
    setenv("NAME-SORT", "1", 1);
    const ListDescriptor d = make_list_descriptor("P3.DAT", "N", 12, 20);
    char value[4] = "   ";
    uint16_t key = 0;
    pick(go_on(17) + "Right PgDn " + go_on(2) + "Break PgUp " + go_on(17) + "Right Break Esc", d, value, 3, &key);
    ASSERT_EQ(g_seen.size(), 2u);
    // Sorted by description, the first 17 run from Eight to Three. Twelve, Twenty and Two are left
    // for the second page, which therefore starts with N12.
    EXPECT_EQ(g_seen[0][4].substr(44, 12), " N12 Twelve ");
    // Going back must follow the descriptions as well. A step back by code would start this page
    // with N01 instead of N08.
    EXPECT_EQ(g_seen[1][4].substr(44, 11), " N08 Eight ");
    EXPECT_EQ(g_seen[1][20].substr(44, 11), " N03 Three ");
}

TEST_F(PickList, PgUpOnTheFirstPageListsItAgain) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "3", 12, 20);
    char value[3] = "  ";
    uint16_t key = 0;
    // PgUp comes at the end question of a list with a single page, so there is nothing earlier and
    // the same four records are shown again. The letter c then picks the third, AZ.
    pick(go_on(4) + "PgUp " + go_on(4) + "Break \"c\"", d, value, 2, &key);
    EXPECT_EQ(codes_seen(42, 6), (std::vector<std::string>{"A  AK", "B  AL", "C  AZ", "D  CA"}));
    EXPECT_EQ(std::string(value, 2), "AZ");
    EXPECT_EQ(key, 13);
}

TEST_F(PickList, LetterInEitherCaseChoosesAndTheCodeIsBlankPadded) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "0", 12, 20);
    for (const char* letter : {"\"b\"", "\"B\""}) {
        // The value is set anew in each pass. It fills the field, so all three codes are listed
        // although none begins with CALL.
        char value[5] = "CALL";
        uint16_t key = 0;
        EXPECT_EQ(pick(go_on(3) + letter, d, value, 4, &key), 1);
        // The code has three characters and the field four. The blank must overwrite the last L,
        // or the result would be "FAXL".
        EXPECT_EQ(std::string(value, 4), "FAX ") << letter;
        // A choice gives back 13, the code of Enter, while leaving the list gives 0, so the caller
        // can tell the two apart.
        EXPECT_EQ(key, 13);
    }
}

TEST_F(PickList, LetterAtAPauseChoosesALineAlreadyShown) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "N", 12, 20);
    char value[4] = "   ";
    uint16_t key = 0;
    // Before N03 is shown the page holds A and B: b chooses N02.
    pick(go_on(2) + "Right \"b\"", d, value, 3, &key);
    // The pause before a record accepts letters of lines already on the page, so a choice need not
    // wait for the list to end.
    EXPECT_EQ(std::string(value, 3), "N02");
    EXPECT_EQ(key, 13);
}

TEST_F(PickList, NoMatchingRecordShowsMessage21AndBlanksTheValue) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "Q", 12, 20);
    char value[4] = "XYZ";
    uint16_t key = 5;
    // The call returns 1 although nothing was found, because the file could be opened; 0 is kept
    // for a missing file.
    EXPECT_EQ(pick("Break Enter", d, value, 3, &key), 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_NE(g_seen[0][22].find("Nothing matches"), std::string::npos);
    // No record matches, so the typed value cannot be a code and is blanked.
    EXPECT_EQ(std::string(value, 3), "   ");
    EXPECT_EQ(key, 0);
    // The screen is given back.
    EXPECT_EQ(screen_text(4, 40, 30), std::string(30, ' '));
}

TEST_F(PickList, MissingFileGivesZeroAndShowsNothing) {
    const ListDescriptor d = make_list_descriptor("NOFILE.DAT", "A", 12, 20);
    char value[3] = "AB";
    uint16_t key = 7;
    // The empty script makes sure that no key is waiting, and the call must return without asking
    // for one.
    EXPECT_TRUE(keyboard_use_script(""));
    EXPECT_EQ(pick_from_list(&d, value, &key, 2, "X"), 0);
    EXPECT_EQ(key, 0);
    // Without the file the value cannot be checked, so it stays as typed. The key is still set to
    // 0.
    EXPECT_EQ(std::string(value, 2), "AB");
}

TEST_F(PickList, WindowSideFollowsTheCursorAndStaysLeftOfColumn78) {
    struct Case {
        int cursor_column;
        const char* file;
        const char* prefix;
        int left;    // first column inside the frame
        int width;   // columns inside the frame
        const char* script;   // the list pauses at its first record, or says it is empty
    };
    // In the third row 66 columns from 42 would end at 107. The window moves left to 12, so its
    // last inner column is 77.
    const Case cases[] = {
        {5, "P3.DAT", "3", 42, 26, "Break Right Esc Enter"},      // right half; 2 + 20 + 4 columns
        {45, "P3.DAT", "3", 3, 26, "Break Right Esc Enter"},      // left half
        {5, "CODES.SYS", "2", 12, 66, "Break Right Esc Enter"},   // 2 + 60 + 4 would pass column 78 from 42
        {5, "CODES.SYS", "B", 42, 22, "Break Esc"},         // a description under 16: width + 20
    };
    for (const Case& c : cases) {
        g_seen.clear();
        // Each pass needs a clean screen and its own cursor position, since the cursor decides the
        // side and an old frame would satisfy the checks.
        reset_text_screen();
        set_cursor(0, 10, c.cursor_column);
        const ListDescriptor d = make_list_descriptor(c.file, c.prefix, 13, 0);
        char value[3] = "  ";
        uint16_t key = 0;
        pick(c.script, d, value, 2, &key);
        ASSERT_EQ(g_seen.size(), 1u);
        const std::string& top = g_seen[0][3];
        // The frame stands two columns outside the text on both sides: for 42 and 26 that is
        // columns 40 and 69. The cast is needed because a plain char may be signed, and 0xDC would
        // then compare as negative.
        EXPECT_EQ(static_cast<unsigned char>(top[static_cast<size_t>(c.left - 2)]), 0xDC) << c.file << c.prefix;
        EXPECT_EQ(static_cast<unsigned char>(top[static_cast<size_t>(c.left + c.width + 1)]), 0xDC) << c.file << c.prefix;
        // The column before the frame must be blank, so a window that starts too far left is
        // noticed. For a left of 3 this is column 0.
        EXPECT_EQ(top[static_cast<size_t>(c.left - 3)], ' ') << c.file << c.prefix;
    }
}

TEST_F(PickList, NameSortListsByDescriptionAndReturnsTheCode) {
    setenv("NAME-SORT", "1", 1);
    const ListDescriptor d = make_list_descriptor("P3.DAT", "3", 12, 20);
    char value[3] = "  ";
    uint16_t key = 0;
    pick(go_on(4) + "Break \"a\"", d, value, 2, &key);
    // Alabama sorts before Alaska, so the letters A and B change places compared with the order by
    // code. The codes keep their own column.
    EXPECT_EQ(codes_seen(42, 6), (std::vector<std::string>{"A  AL", "B  AK", "C  AZ", "D  CA"}));
    // The letter belongs to the line as shown, so a gives AL, and what comes back is the code and
    // not the description.
    EXPECT_EQ(std::string(value, 2), "AL");
    EXPECT_EQ(key, 13);
}

TEST_F(PickList, WithoutAValueFieldTheLinesHaveNoLettersAndNothingIsChosen) {
    const ListDescriptor d = make_list_descriptor("P3.DAT", "0", 12, 20);
    uint16_t key = 0;
    EXPECT_EQ(pick(go_on(3) + "Break Enter", d, nullptr, 3, &key), 1);
    // Where the letter would stand there is only a blank, so codes_seen would find no lines and
    // the row is read directly.
    EXPECT_EQ(g_seen.back()[4].substr(42, 5), " CAL ");
    EXPECT_NE(g_seen.back()[22].find("Press any key"), std::string::npos);
    EXPECT_EQ(key, 0);
}

TEST(PickListLabels, TheFileAndPrefixNameTheF7Key) {
    struct Case {
        const char* file;
        const char* prefix;
        const char* label;   // nullptr: unchanged
    };
    // Each label is 12 characters long, padded with blanks, so a shorter one fully covers the
    // label it replaces. The directory in front of a file name is ignored.
    const Case cases[] = {
        {"P3.DAT", "3", "List        "}, {"DEMO\\P7.DAT", "", "List Tasks  "}, {"P5.DAT", "R", "List Reports"},
        {"P5.DAT", "E", "List Exports"}, {"P5.DAT", "I", "List Imports"}, {"P5.DAT", "L", "List Letters"},
        {"P5.DAT", "X", "List Trnsfer"}, {"P5.DAT", "Q", nullptr},           {"PARM.SYS", "F", "List Forms  "},
        {"PARM.SYS", "P", "List Printer"}, {"PARM.SYS", "Z", nullptr},       {"CODES.SYS", "2", "List Options"},
    };
    for (const Case& c : cases) {
        const char* got = list_key_label(c.file, c.prefix);
        // A null result is compared as a pointer, since it means "leave the label alone" and not
        // an empty text.
        if (c.label == nullptr) EXPECT_EQ(got, nullptr) << c.file << c.prefix;
        else EXPECT_STREQ(got, c.label) << c.file << c.prefix;
    }
    // This test has no fixture, so it resets the settings and lends them a form block of its own.
    reset_run_settings();
    std::vector<unsigned char> form(4232, ' ');
    run_settings().form_block = form.data();
    set_list_key_label("P5.DAT", "R");
    // The label is written into the form block at byte 124 without a terminator, so exactly 12
    // bytes are compared.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(form.data()) + 124, 12), "List Reports");
    set_list_key_label("P5.DAT", "Q");
    // A prefix without a label leaves the earlier one in place.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(form.data()) + 124, 12), "List Reports");
    // The vector ends with this test, and the settings would otherwise keep a pointer to freed
    // memory.
    run_settings().form_block = nullptr;
}

TEST(PickListWidths, DescriptionWidthByFileAndPrefix) {
    struct Case {
        const char* file;
        const char* prefix;
        uint8_t width;
        int expected;
    };
    // For CODES.SYS the prefix settles the width, even against a given one: "2" asks for 20 and
    // gets 60. P3.DAT gets 20 although 45 was asked for, while VOLUME.SYS keeps its 30.
    const Case cases[] = {
        {"P3.DAT", "3", 45, 20}, {"CODES.SYS", "0", 0, 30}, {"CODES.SYS", "1", 0, 23}, {"CODES.SYS", "6", 0, 13},
        {"CODES.SYS", "7", 0, 54}, {"CODES.SYS", "8", 0, 22}, {"CODES.SYS", "9", 0, 51}, {"CODES.SYS", "A", 0, 47},
        {"CODES.SYS", "B", 0, 8}, {"CODES.SYS", "C", 0, 21}, {"CODES.SYS", "D", 0, 16}, {"CODES.SYS", "H", 0, 16},
        {"CODES.SYS", "W", 0, 16}, {"CODES.SYS", "F", 0, 15}, {"CODES.SYS", "2", 20, 60}, {"VOLUME.SYS", "01", 30, 30},
        {"P5.DAT", "R", 0, 20},
    };
    // The code length of 12 is the same in all rows, so only the file, the prefix and the given
    // width can change the result.
    for (const Case& c : cases)
        EXPECT_EQ(list_description_width(make_list_descriptor(c.file, c.prefix, 12, c.width)), c.expected)
            << c.file << " " << c.prefix;
}

}  // namespace
