// The desk's shared screen routines: the field picker's lines, pages,
// letters and window, its type names and display lengths, the new-value
// prompt box, and the desk frame.
//
// The user here types only when asked: each key of a test comes after a
// macro WAIT on a test clock, so nothing is waiting while the picker lists,
// and the screen is taken each time the program waits for the next key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desk/desk_frame.h"
#include "desk/field_picker.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/typed_keys.h"

namespace {

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
dictionaries:
  - database: T
    contact:
      description: "Contacts"
      fields:
        - {name: Industry, type: A, length: 3, code_table: I}
        - {name: Size Class, type: C, length: 1}
        - {name: Visits, type: S}
        - {name: Budget, type: N, width: 10}
        - {name: Mobile, type: P}
messages:
  0: "Press a key:"
  1: " Company Desk "
  3: "Database:"
  19: "Letter chooses, PgUp back, other keys more"
  30: "No memory"
  73: "End - letter chooses"
)yaml";

// Every wait for a key is where the user looks and types.
void user_looks(int64_t) { remember_screen(); }

class DeskScreens : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        ASSERT_TRUE(keyboard_use_script(""));
        clock_ = std::make_unique<TestClock>(user_looks, 10000);
        clear_macro_table();
        ASSERT_EQ(load_field_dictionary(contacts_, kContactDictionaryFile), 0);
        unsetenv("EUROPHON");
    }
    void TearDown() override {
        cancel_macro_playback();
        clock_.reset();
        unsetenv("EUROPHON");
        ScreenFixture::TearDown();
    }
    // The keys the user will type, one each time the program asks.
    void user_types(const std::vector<uint16_t>& keys) { typed_keys_.type(keys); }
    std::string row(size_t screen, int r, int column, int count) const {
        return seen_screens().at(screen).at(static_cast<size_t>(r)).substr(static_cast<size_t>(column),
                                                                           static_cast<size_t>(count));
    }
    int field_number(const char* name) const {
        for (int n = kFirstStoredField; n < contacts_.field_count; ++n)
            if (std::strncmp(contacts_.entries[n].name, name, std::strlen(name)) == 0) return n;
        return 0;
    }
    FieldDictionary contacts_{};
    std::vector<uint16_t> typed_;
    TypedKeys typed_keys_;
    std::unique_ptr<TestClock> clock_;
};

// A line of the typed list: its text from column 2, and the length at 58.
std::string typed_line(const std::string& text, int length) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "%2d", length);
    return text + std::string(56 - text.size(), ' ') + shown;
}

TEST_F(DeskScreens, TheTypedListShowsTheActivityFieldsWithTypesAndLengths) {
    user_types({'c'});
    EXPECT_EQ(pick_dictionary_field(contacts_, 12, 21, 0, "DDB.SYS", true), 14);
    ASSERT_EQ(seen_screens().size(), 1u);   // the end of the list, message 73
    EXPECT_EQ(row(0, 4, 0, 80), std::string(4, ' ') + "Field Description       Type" + std::string(24, ' ') +
                                     "Length" + std::string(18, ' '));
    EXPECT_EQ(row(0, 5, 2, 58), typed_line("A [ 12] Activity Date     Date", 8));
    EXPECT_EQ(row(0, 9, 2, 58), typed_line("E [ 16] Amount            Dollar", 13));
    EXPECT_EQ(row(0, 13, 2, 58), typed_line("I [ 20] Completed By      ALPHA", 3));
    EXPECT_EQ(row(0, 14, 2, 10), std::string(10, ' '));
    EXPECT_NE(seen_screens()[0][22].find("End - letter chooses"), std::string::npos);
    // The screen is as it was once the choice is made.
    EXPECT_EQ(screen_text(5, 2, 20), std::string(20, ' '));
}

TEST_F(DeskScreens, CodedFieldsAndTheirDictionaryFile) {
    const int industry = field_number("Industry");
    ASSERT_GT(industry, 0);
    struct Case {
        const char* file;
        bool coded;
    };
    // The coded test reads the file's own definition; a directory means its DDB.SYS.
    const Case cases[] = {{"DDB.SYS", true}, {"", true}, {"NOWHERE", false}};
    for (const Case& c : cases) {
        seen_screens().clear();
        user_types({keys::kEsc});
        EXPECT_EQ(pick_dictionary_field(contacts_, industry, industry + 2, 0, c.file, true), 0) << c.file;
        ASSERT_EQ(seen_screens().size(), 1u);
        EXPECT_EQ(row(0, 5, 28, 12), c.coded ? "ALPHA, Coded" : "ALPHA       ") << c.file;
        EXPECT_EQ(row(0, 6, 28, 12), "ALPHA, Coded") << c.file;   // type C is always coded
    }
}

TEST_F(DeskScreens, PagesLettersAndPgUpInTheNarrowList) {
    // Fields 21 on, 17 a page: the second page starts at 38.
    set_cursor(0, 10, 5);
    user_types({' ', 'b'});
    EXPECT_EQ(pick_dictionary_field(contacts_, 21, 50, 100, "", false), 100 + 39);
    ASSERT_EQ(seen_screens().size(), 2u);
    EXPECT_EQ(row(0, 4, 42, 23), "A [121] Record Number  ");   // the window is away from the cursor
    EXPECT_EQ(row(0, 20, 42, 2), "Q ");
    EXPECT_EQ(row(1, 4, 42, 7), "A [138]");
    EXPECT_EQ(row(1, 15, 42, 7), "L [149]");
    EXPECT_EQ(row(1, 16, 42, 7), std::string(7, ' '));

    // PgUp goes back a page, also from the end of the list, never before the first.
    seen_screens().clear();
    set_cursor(0, 10, 60);
    user_types({' ', keys::kPgUp, keys::kPgUp, keys::kPgUp, 'q'});
    EXPECT_EQ(pick_dictionary_field(contacts_, 21, 50, 0, "", false), 37);
    ASSERT_EQ(seen_screens().size(), 5u);
    EXPECT_EQ(row(1, 4, 3, 7), "A [ 38]");   // the end of the list, message 73
    EXPECT_EQ(row(2, 4, 3, 7), "A [ 21]");
    EXPECT_EQ(row(4, 4, 3, 7), "A [ 21]");
    // Esc at a pause chooses nothing; so does any key but a letter at the end.
    user_types({keys::kEsc});
    EXPECT_EQ(pick_dictionary_field(contacts_, 21, 50, 0, "", false), 0);
    user_types({' ', 'z'});
    EXPECT_EQ(pick_dictionary_field(contacts_, 21, 50, 0, "", false), 0);
}

TEST_F(DeskScreens, AKeyTypedAheadInterruptsTheListing) {
    // 'x' is waiting before the first line: taken and dropped, then the pause.
    typed_ = {'x', kMacroWait, 257, ' ', kMacroWait, 257, 'a', 0};
    start_macro_playback(typed_.data());
    EXPECT_EQ(pick_dictionary_field(contacts_, 12, 21, 0, "", true), 12);
    ASSERT_EQ(seen_screens().size(), 2u);
    EXPECT_EQ(row(0, 5, 2, 10), std::string(10, ' '));   // asked before any line
    EXPECT_EQ(row(1, 5, 2, 7), "A [ 12]");
}

TEST_F(DeskScreens, TypeNamesAndDisplayLengths) {
    struct Case {
        uint8_t type, length, decimals;
        const char* name;
        int shown;
    };
    const Case cases[] = {
        {kAlpha, 30, 0, "Alpha", 30},        {kLogical, 1, 0, "Logical", 1},
        {kZoned, 6, 0, "Zoned", 6},          {kInteger, 5, 0, "Integer", 7},
        {kNumeric, 10, 0, "Numeric", 14},    {kNumeric, 10, 2, "Numeric", 17},
        {kDollar, 12, 2, "Dollar", 18},      {kPercent, 6, 2, "Percent", 6},
        {kDate, 8, 0, "Date", 8},            {kPhone, 20, 0, "Phone Number", 14},
        {kInternationalPhone, 20, 0, "Int'l Phone Number", 20},
        {kTime, 4, 0, "Time", 5},            {kTinyInteger, 1, 0, "Tiny Integer", 3},
    };
    for (const Case& c : cases) {
        FieldEntry e{};
        e.type = c.type;
        e.length = c.length;
        e.decimals = c.decimals;
        EXPECT_STREQ(picker_type_name(c.type), c.name);
        EXPECT_EQ(picker_display_length(e), c.shown) << c.name;
    }
    setenv("EUROPHON", "", 1);
    FieldEntry phone{};
    phone.type = kPhone;
    EXPECT_STREQ(picker_type_name(kPhone), "Int'l Phone Number");
    EXPECT_EQ(picker_display_length(phone), 20);
}

TEST_F(DeskScreens, TheNewValueBox) {
    char buffer[40];
    std::memset(buffer, 'z', sizeof buffer);
    // Esc after typing: the typed text stays and counts.
    user_types({'m', 'y', ' ', 'l', 'e', 't', keys::kEsc});
    EXPECT_EQ(prompt_new_value(buffer, 4, 10, "Letter Name:", 8), 1);
    EXPECT_EQ(std::string(buffer, 16), "zzzzMY LET    zz");
    ASSERT_FALSE(seen_screens().empty());
    const auto& box = seen_screens().front();
    EXPECT_EQ(static_cast<unsigned char>(box[8][13]), 0xDA);   // the frame, one row above
    EXPECT_EQ(box[9].substr(17, 11), "Enter a new");
    EXPECT_EQ(box[10].substr(17, 12), "Letter Name:");
    EXPECT_EQ(box[10].substr(30, 10), "__________");
    EXPECT_EQ(screen_text(9, 17, 11), std::string(11, ' '));   // the area is restored
    // Nothing typed: 0.
    user_types({keys::kEnter});
    EXPECT_EQ(prompt_new_value(buffer, 0, 8, "Name:", 3), 0);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, ' '));
}

TEST_F(DeskScreens, TheDeskFrameKeepsTheGivenClearAttributeAndNamesTheDesk) {
    RunSettings& rs = run_settings();
    rs.background_colour = 1;
    rs.clear_attribute = 0x20;   // as the comm file gave it
    rs.frame_colour = 11;
    std::strcpy(rs.database_name, "T         ");
    draw_desk_frame("Company ");
    EXPECT_EQ(rs.clear_attribute, 0x20);
    EXPECT_EQ(screen_attr(10, 40), 0x20);
    EXPECT_EQ(screen_text(24, 32, 14), " Company Desk ");
    EXPECT_EQ(screen_attr(24, 33) & 0x0F, 11);
    EXPECT_EQ(screen_char(24, 0), 192);
    EXPECT_EQ(screen_char(24, 31), 196);
    EXPECT_EQ(screen_text(1, 36, 8), "Company ");
}

}  // namespace
