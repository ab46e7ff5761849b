// The desk's company report on the demo office: the company shown, its
// contacts and its activities of the form's range and codes, into the file
// of the MASTER definition's criteria; the range offered again next time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "desk/reports/company_desk_report.h"
#include "desk/reports/report_criteria.h"
#include "lib/files/file_table.h"
#include "lib/records/output_records.h"
#include "lib/records/record_io.h"
#include "reports/report_records.h"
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
    static void store_master(const std::string& text) { store_layout("DEMO\\CP6.DAT", "RMASTER01", text); }
    // A company of its own number (no contacts, no activities) abroad.
    CompanyRecord abroad() const {
        CompanyRecord c = company_;
        std::memcpy(c.company_number, "       999", 10);
        std::memcpy(c.country, "DE", 2);
        std::memcpy(c.phone, "+49 30 1234567      ", 20);
        return c;
    }
    // A German address template: the contact's field 43 and the name.
    static void store_german_template() {
        int p3 = 0;
        ASSERT_EQ(open_file(&p3, "DEMO\\P3.DAT", kModeNormal), 0);
        CountryFormatRecord r{};
        ASSERT_EQ(read_code(p3, '6', "US", r), 0);
        std::memset(r.key, 0, sizeof r.key);
        std::memcpy(r.key, "6DE", 3);
        std::memset(r.template_lines, ' ', sizeof r.template_lines);
        std::memcpy(r.template_lines[0], "[43]", 4);
        std::memcpy(r.template_lines[1], "[22]", 4);
        EXPECT_EQ(write_code(p3, &r), 0);
        close_file(p3);
    }
    bool shown_on_row(int row, const std::string& text) const {
        for (const auto& rows : seen_screens())
            if (rows[row].find(text) != std::string::npos) return true;
        return false;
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

TEST_F(CompanyDeskReportTest, ARelativeDateOfTheRangeCountsFromToday) {
    // Five months before 3 March 1995: from 3 October 1994, so the
    // September meeting is left out.
    // (The codes an earlier report of this run kept may leave out others.)
    ASSERT_TRUE(keyboard_use_script("\"-5\" \"~~\" \"~~~~\" F9"));
    print_company_report(company_, 0);
    std::istringstream text(file_text("COMPANY.TXT"));
    std::string activities;
    for (std::string line; std::getline(text, line);)
        if (line.find("Activity: ") != std::string::npos) activities += line.substr(16, 10) + ";";
    EXPECT_NE(activities.find("10/03/1994"), std::string::npos) << activities;
    EXPECT_EQ(activities.find("09/15/1994"), std::string::npos) << activities;
}

TEST_F(CompanyDeskReportTest, PromptsForeignPhonesAndTheCompanyReportsAddressTemplates) {
    store_german_template();
    store_master("[HEADER]\nRegion [P1:REGION]             Page [2]\n[COMPANY]\n"
                 "[22]                          [29]\n[4]\n[5]\n[END]");
    int p3 = 0;
    ASSERT_EQ(open_file(&p3, "DEMO\\P3.DAT", kModeReadOnly), 0);
    // The range form, then the prompt form: its label, the value typed.
    ASSERT_TRUE(keyboard_use_script("F9 Break \"North\" F9"));
    print_company_report(abroad(), p3);
    close_file(p3);
    EXPECT_TRUE(shown_on_row(5, "1 REGION    :")) << "the prompt's label";
    EXPECT_EQ(file_text("COMPANY.TXT"),
              "Region North                   Page     1\r\n"
              "Casco Bay Marine Supply       +49 30 1234567\r\n"
              "JDS\r\n"
              "Casco Bay Marine Supply\r\n"
              "\f");
}

TEST_F(CompanyDeskReportTest, ALayoutWithABandItCannotPrintIsRefused) {
    store_master("[HEADER]\nPage [2]\n[COMPANY]\n[22]\n[TOTAL]\nAll [3]\n[END]");
    ASSERT_TRUE(keyboard_use_script("F9 Break \"x\""));
    print_company_report(abroad(), 0);
    EXPECT_TRUE(shown_on_row(22, "TOTAL")) << seen_screens().back()[22];
    EXPECT_FALSE(std::ifstream("COMPANY.TXT").good());
}

TEST_F(CompanyDeskReportTest, AnOutputThatCannotBeWrittenEndsWithTheOutputsMessage) {
    std::filesystem::create_symlink("/dev/full", "FULL.TXT");
    int cp6 = 0;
    ASSERT_EQ(open_file(&cp6, "DEMO\\CP6.DAT", kModeNormal), 0);
    ReportCriteria c{};
    preset_report_criteria(c, "MASTER");
    c.output_device = 'F';
    std::memcpy(c.printer_code, "TEXT  ", 6);
    std::memset(c.output_file, ' ', sizeof c.output_file);
    std::memcpy(c.output_file, "FULL.TXT", 8);
    ASSERT_EQ(store_report_criteria(cp6, c), 0);
    close_file(cp6);
    // Every waiting key while it prints asks whether to stop ("x" goes on);
    // one of them closes the disk-full box.
    std::string keys = "F9";
    for (int i = 0; i < 100; ++i) keys += " Break \"x\"";
    ASSERT_TRUE(keyboard_use_script(keys.c_str()));
    print_company_report(company_, 0);
    EXPECT_TRUE(shown_on_row(22, "The disk is full"));
}

TEST_F(CompanyDeskReportTest, WithoutCriteriaThePrinterSetUpOfReportKindOneChoosesTheOutput) {
    int cp6 = 0;
    ASSERT_EQ(open_file(&cp6, "DEMO\\CP6.DAT", kModeNormal), 0);
    ASSERT_EQ(delete_record(cp6, "RMASTER02"), 0);
    close_file(cp6);
    // Both kinds' saved choices the screen.
    int parm = 0;
    ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeNormal), 0);
    PrinterChoiceRecord choices{};
    ASSERT_EQ(read_record(parm, "pANNxxx", &choices, sizeof choices), 0);
    for (int kind : {0, 1}) {
        std::memset(choices.choices[kind], ' ', sizeof choices.choices[kind]);
        choices.choices[kind][0] = 'S';
    }
    ASSERT_EQ(write_record(parm, "pANNxxx", &choices), 0);
    close_file(parm);
    // LPT1 with its default printer; the form is loaded (any key) and no
    // alignment test is wanted.
    setenv("PELLMARK_LPT1", "LPT1.OUT", 1);
    ASSERT_TRUE(keyboard_use_script("F9 Break \"1\" Enter F9 \"x\" \"n\""));
    print_company_report(abroad(), 0);
    unsetenv("PELLMARK_LPT1");
    EXPECT_NE(file_text("LPT1.OUT").find("Casco Bay Marine Supply"), std::string::npos);
    // The choice is kept for report kind 1, not for the REPORT steps' kind 0.
    ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeReadOnly), 0);
    ASSERT_EQ(read_record(parm, "pANNxxx", &choices, sizeof choices), 0);
    close_file(parm);
    EXPECT_EQ(choices.choices[1][0], '1');
    EXPECT_EQ(choices.choices[0][0], 'S');
}

TEST_F(CompanyDeskReportTest, WithoutItsHeaderTheReportStopsAtTheMissingForm) {
    int cp5 = 0;
    ASSERT_EQ(open_file(&cp5, "DEMO\\CP5.DAT", kModeNormal), 0);
    ASSERT_EQ(delete_record(cp5, "RMASTER"), 0);
    close_file(cp5);
    ASSERT_TRUE(keyboard_use_script("F9 Break \"x\""));
    print_company_report(company_, 0);
    EXPECT_TRUE(shown_on_row(22, "The form record is missing")) << seen_screens().back()[22];
    EXPECT_FALSE(std::ifstream("COMPANY.TXT").good());
}

}  // namespace
