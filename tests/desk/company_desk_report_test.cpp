// The desk's company report on the demo office: the company shown, its
// contacts and its activities of the form's range and codes, into the file
// of the MASTER definition's criteria; the range offered again next time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "desk/reports/company_desk_report.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "platform/clock/clock.h"
#include "tests/desk/demo_desk_fixture.h"

namespace {

class CompanyDeskReportTest : public DemoDeskFixture {
protected:
    void SetUp() override {
        DemoDeskFixture::SetUp();
        fix_time_of_day(1995, 3, 3);
        int p2 = 0;
        ASSERT_EQ(open_file(&p2, "DEMO\\P2.DAT", kModeReadOnly), 0);
        ASSERT_EQ(read_company(p2, "         1", company_), 0);
        close_file(p2);
    }
    void TearDown() override {
        set_epoch_source(nullptr);
        DemoDeskFixture::TearDown();
    }
    CompanyRecord company_{};
};

TEST_F(CompanyDeskReportTest, TheCompanysActivitiesOfTwoCodesAndTheRangeKeptForTheNextReport) {
    const std::string expected =
        "Harbourside Office Supply - Companies and their contacts          Page     1\r\n"
        "Fri 03/03/1995\r\n"
        "==============================================================================\r\n"
        "Casco Bay Marine Supply                 Portland              (207) 555-0187\r\n"
        " Mr. Daniel R. Okafor                (207) 555-0187 Purchasing Manager\r\n"
        " Ms. Helen A. Marchetti              (207) 555-0187 Controller\r\n"
        "------------------------------------------------------------------------------\r\n"
        "  Contact Name: Mr. Daniel R. Okafor Phone: (207) 555-0187\r\n"
        "      Activity: 10/24/1994 Code: QUO Quotation          Amount:      4,375.50\r\n"
        "  Follow-up On: 11/07/1994 Code: CAL Call back             Rep: JDS Janet D. Sore\r\n"
        "  Completed On:   /  /                            Completed By:\r\n"
        "Quoted 40 cases of copier paper and toner for the\r\n"
        "two offices.\r\n"
        "\r\n"
        "Wants delivery before the holidays.\r\n"
        "\r\n"
        "------------------------------------------------------------------------------\r\n"
        "  Contact Name: Mr. Daniel R. Okafor Phone: (207) 555-0187\r\n"
        "      Activity: 10/03/1994 Code: CAL Phone call         Amount:          0.00\r\n"
        "  Follow-up On:   /  /     Code:                           Rep: JDS Janet D. Sore\r\n"
        "  Completed On:   /  /                            Completed By:\r\n"
        "Asked for the winter catalogue.\r\n"
        "\r\n"
        "\f";
    // The range 1 January 1980 to today, the codes typed after it.
    ASSERT_TRUE(keyboard_use_script("Down Down \"CAL\" \"QUO\" F9"));
    print_company_report(company_, 0);
    EXPECT_EQ(file_text("COMPANY.TXT"), expected);
    // The next report offers what was accepted: F9 alone prints the same.
    std::filesystem::remove("COMPANY.TXT");
    ASSERT_TRUE(keyboard_use_script("F9"));
    print_company_report(company_, 0);
    EXPECT_EQ(file_text("COMPANY.TXT"), expected);
}

}  // namespace
