// The criteria form on the demo office: a device that uses no printer goes
// straight to the conditions and the record is stored with its printer and
// file cleared; F2 sets it back to the defaults and the stored record goes;
// an expression that does not pass its check is never stored. The editor's
// lists, its key label and help, and a contact field chosen through the
// question of message 396.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "desk/reports/criteria_form.h"
#include "desk/reports/criterion_editor.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/keyboard/keyboard_input.h"
#include "platform/keyboard/key_codes.h"
#include "tests/desk/demo_desk_fixture.h"
#include "tests/support/typed_keys.h"

namespace {

class CriteriaFormTest : public DemoDeskFixture {
protected:
    void SetUp() override {
        DemoDeskFixture::SetUp();
        ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&parm_, "PARM.SYS", kModeNormal), 0);
        ASSERT_EQ(read_record(parm_, kSystemParametersKey, &parameters_, sizeof parameters_), 0);
        ASSERT_EQ(load_field_dictionary(dictionary_, "DDB.SYS"), 0);
        std::memset(&header_, ' ', sizeof header_);
        std::memcpy(header_.code, "HISTRY", 6);
    }
    // Runs the form with `keys`; the record as stored afterwards (status of the read).
    int16_t edit(const char* keys, ReportCriteria& stored) {
        EXPECT_TRUE(keyboard_use_script(keys));
        return edit_and_read(stored);
    }
    // Runs the form on the keys given; the record as stored afterwards.
    int16_t edit_and_read(ReportCriteria& stored) {
        ReportCriteria buffer{};
        edit_report_criteria(control_, parm_, parameters_, header_, dictionary_, buffer);
        int p6 = 0;
        EXPECT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeReadOnly), 0);
        const int16_t st = read_report_criteria(p6, "HISTRY", stored);
        close_file(p6);
        return st;
    }
    int control_ = 0;
    int parm_ = 0;
    SystemParameters parameters_{};
    FieldDictionary dictionary_{};
    DefinitionHeader header_{};
};

TEST_F(CriteriaFormTest, TheScreenSkipsPrinterAndFileAndTheRecordIsStored) {
    ReportCriteria c{};
    // A one-letter field goes on once typed; after device S the
    // conditions come next, where F2 on the expression clears them all.
    ASSERT_EQ(edit("\"A\" \"S\" Enter F2 F10", c), 0);
    EXPECT_EQ(c.activity_order, 'A');
    EXPECT_EQ(c.output_device, 'S');
    EXPECT_EQ(std::string(c.printer_code, 6), "      ");
    EXPECT_EQ(std::string(c.output_file, 30), std::string(30, ' '));
    EXPECT_EQ(std::string(c.expression, 3), "   ");
    EXPECT_EQ(c.conditions[0].field_number, 0);
}

TEST_F(CriteriaFormTest, GoingBackOverAClearedPrinterCodeDoesNotHoldTheCursor) {
    ReportCriteria c{};
    // Device S opens the conditions; Home there goes back to the order.
    // From the copies, Shift-Tab passes the file and the cleared printer
    // code to the device, where E goes to the conditions again.
    ASSERT_EQ(edit("Enter \"S\" Home End Shift-Tab Shift-Tab \"E\" F10", c), 0);
    EXPECT_EQ(c.output_device, 'E');
    EXPECT_EQ(std::string(c.printer_code, 6), "      ");
}

TEST_F(CriteriaFormTest, AnOverlongPortRecordStillMarksThePort) {
    // Only that PARM.SYS holds the port's record counts, whatever its length.
    std::vector<unsigned char> marker(900, 0);
    marker[0] = 0x84;
    marker[1] = 0x03;
    std::memcpy(marker.data() + 2, "x1", 2);
    ASSERT_EQ(write_record_bytes(parm_, "x1", marker.data(), marker.size()), 0);
    ReportCriteria c{};
    ASSERT_EQ(edit("\"D\" \"1\" Enter Enter Enter F10", c), 0);
    EXPECT_EQ(c.output_device, '1');
    EXPECT_EQ(c.activity_order, 'D');
}

TEST_F(CriteriaFormTest, DefaultsDeleteTheStoredRecord) {
    ReportCriteria c{};
    ASSERT_EQ(edit("Esc", c), 0);
    EXPECT_EQ(c.activity_order, 'D');
    EXPECT_EQ(edit("F2 F10", c), recman::kKeyNotFound);
    EXPECT_TRUE(criteria_at_defaults(c));
}

TEST_F(CriteriaFormTest, AnExpressionThatFailsItsCheckIsNotStored) {
    ReportCriteria c{};
    // Order, device and printer kept; the copies left by Enter wrap round
    // into the conditions, where XOR is refused and Esc leaves.
    ASSERT_EQ(edit("Enter Enter Enter Enter Enter \"A XOR A\" F10 Break \"x\" Esc", c), 0);
    EXPECT_EQ(std::string(c.expression, 3), "A  ");
    ASSERT_FALSE(seen_screens().empty());
    EXPECT_NE(seen_screens().back()[22].find("XOR is not allowed in the expression"), std::string::npos)
        << seen_screens().back()[22];
}

TEST_F(CriteriaFormTest, DateConditionsStayRelativeOrTakeAnyYear) {
    ReportCriteria c{};
    // B: a week before the day the report runs; C: Christmas of any year.
    ASSERT_EQ(edit("Enter Enter Enter Enter Enter Down Down Down \"12\" Enter \"GE\" \"~~\" \"-7\" \"~~~~\" "
                   "\"12\" Enter \"EQ\" \"12\" \"25\" \"?\" Enter F10",
                   c),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.conditions[1].value), 8), "~~~~~~-7");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.conditions[2].value), 8), "????1225");
}

// The user types only when the program asks (each key after a macro WAIT,
// so no key waits while a list is drawn); the screen is taken at every wait.
void user_looks(int64_t) { remember_screen(); }

class CriterionEditorTest : public CriteriaFormTest {
protected:
    void SetUp() override {
        CriteriaFormTest::SetUp();
        ASSERT_TRUE(keyboard_use_script(""));
        clear_macro_table();
        clock_ = std::make_unique<TestClock>(user_looks, 10000);
    }
    void TearDown() override {
        cancel_macro_playback();
        clock_.reset();
        CriteriaFormTest::TearDown();
    }
    // The stored record after the form was edited with `keys`.
    int16_t edit_typed(const std::vector<uint16_t>& keys, ReportCriteria& stored) {
        typed_.type(keys);
        return edit_and_read(stored);
    }
    // Whether some screen shows `text` at (row, column).
    static bool shown_at(int row, int column, const std::string& text) {
        for (const auto& rows : seen_screens())
            if (rows[static_cast<size_t>(row)].compare(static_cast<size_t>(column), text.size(), text) == 0) return true;
        return false;
    }
    TypedKeys typed_;
    std::unique_ptr<TestClock> clock_;
};

constexpr uint16_t kToEditor[] = {keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter};

std::vector<uint16_t> after_form(std::initializer_list<uint16_t> keys) {
    std::vector<uint16_t> all(std::begin(kToEditor), std::end(kToEditor));
    all.insert(all.end(), keys);
    return all;
}

TEST_F(CriterionEditorTest, F7ListsTheActivityFieldsAndTheCodesOfACodedField) {
    ReportCriteria c{};
    // Condition A's value: F7 lists the activity codes in code order (D is
    // FXS), found through the dictionary's own record of the field.
    // Condition B: F7 lists fields 12 to 20 (D is 15, the follow-up code),
    // its test EQ, then F7 lists the follow-up codes (E is VIS).
    ASSERT_EQ(edit_typed(after_form({keys::kDown, keys::kDown, keys::kEnter, keys::kEnter, keys::kF7, 'D', keys::kF7,
                                     'D', 'E', 'Q', keys::kF7, 'E', keys::kF10}),
                         c),
              0);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.conditions[0].value), "FXS");
    EXPECT_EQ(c.conditions[1].field_number, 15);
    EXPECT_EQ(std::string(c.conditions[1].test, 2), "EQ");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.conditions[1].value), "VIS");
    EXPECT_EQ(c.conditions[0].field_number, 13);
    EXPECT_EQ(std::string(c.expression, 2), "A ");
    EXPECT_TRUE(shown_at(11, 6, "B   15 Follow-up Code  EQ    VIS")) << seen_screens().back()[11];
    // The F7 label says List on a field number and a test only, and is
    // the form's own (none) again afterwards.
    EXPECT_TRUE(shown_at(23, 17, "F7 List"));
    EXPECT_EQ(screen_text(23).substr(17, 12), "F7          ");
}

TEST_F(CriterionEditorTest, ShiftFunctionKeysShowTheFormsKeyHelp) {
    ReportCriteria c{};
    // Shift-F1: the help the form names for F1 (FL-440); Shift-F5 has no label.
    edit_typed(after_form({keys::kShiftF1, keys::kEsc, static_cast<uint16_t>(keys::kShiftF1 + 4), keys::kEsc, keys::kEsc,
                           keys::kEsc}),
               c);
    bool help = false;
    for (const auto& rows : seen_screens())
        for (const auto& r : rows) help = help || r.find("F a file, S the screen, E an e-mail message.") != std::string::npos;
    EXPECT_TRUE(help);
}

TEST_F(CriterionEditorTest, AboveTheActivityFieldsMessage396ChoosesContactFields) {
    ASSERT_EQ(read_dialog_form(control_, "OPFM39"), 0);
    ReportCriteria c{};
    preset_report_criteria(c, "HISTRY");
    // X answers nothing; C lists the contact fields from 21, where G is 27
    // (State, coded): EQ, and F7 lists the states (A is the first code, CT).
    typed_.type({keys::kDown, keys::kDown, keys::kF7, 'X', keys::kF7, 'C', 'G', 'E', 'Q', keys::kF7, 'A', keys::kEsc});
    EXPECT_EQ(edit_report_criterion(c, dictionary_, 60), keys::kEsc);
    EXPECT_EQ(c.conditions[0].field_number, 27);
    EXPECT_EQ(std::string(c.conditions[0].test, 2), "EQ");
    EXPECT_STREQ(reinterpret_cast<const char*>(c.conditions[0].value), "CT");
    EXPECT_TRUE(shown_at(22, 2, "List the activity fields (A) or the contact fields (C)?"));
}

}  // namespace
