// The criteria form on the demo office: a device that uses no printer goes
// straight to the conditions and the record is stored with its printer and
// file cleared; F2 sets it back to the defaults and the stored record goes;
// an expression that does not pass its check is never stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/reports/criteria_form.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "tests/desk/demo_desk_fixture.h"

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

}  // namespace
