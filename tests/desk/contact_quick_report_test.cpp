// The quick report of one contact on the demo office: the activities in
// each order of the criteria, a layout with a band the quick report cannot
// print refused with its message, and an output that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desk/reports/contact_quick_report.h"
#include "desk/reports/report_criteria.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "reports/report_records.h"
#include "platform/clock/clock.h"
#include "tests/desk/demo_desk_fixture.h"

namespace {

// Runs the quick report of one demo contact from a scripted keyboard and compares the file it
// writes, or the screens it showed, with the text expected. SetUp reads the contact into memory
// and leaves P3 and P4 open for run, which passes all three to the report. Criteria and layouts
// have to be stored before run, since the script only types the report's code and the keys after
// it; where a test stores nothing, the demo office's own records apply.
class QuickReportTest : public DemoDeskFixture {
protected:
    void SetUp() override {
        DemoDeskFixture::SetUp();
        ASSERT_EQ(open_file(&p1_, "DEMO\\P1.DAT", kModeReadOnly), 0);
        ASSERT_EQ(read_contact(p1_, "         1", contact_), 0);
        close_file(p1_);
        ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&p4_, "DEMO\\P4.DAT", kModeReadOnly), 0);
    }
    void TearDown() override {
        // Clears the epoch source after each test, so that one installed by a test does not carry
        // over to the next.
        set_epoch_source(nullptr);
        ScreenFixture::TearDown();
    }
    // Starts from the preset, so a test names only what it varies; `more` runs last and can
    // override anything set here. Text fields are filled with blanks, not ended by a zero, and
    // `file` must be no longer than output_file.
    void store_criteria(const char* code, char order, const char* file, uint16_t copies = 1,
                        const std::function<void(ReportCriteria&)>& more = nullptr) {
        int p6 = 0;
        ASSERT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeNormal), 0);
        ReportCriteria c{};
        preset_report_criteria(c, code);
        c.activity_order = order;
        c.output_device = 'F';
        std::memcpy(c.printer_code, "TEXT  ", 6);
        std::memset(c.output_file, ' ', sizeof c.output_file);
        std::memcpy(c.output_file, file, std::strlen(file));
        c.copies = copies;
        if (more) more(c);
        ASSERT_EQ(store_report_criteria(p6, c), 0);
        close_file(p6);
    }
    void run(const char* keys) {
        ASSERT_TRUE(keyboard_use_script(keys));
        print_contact_report(contact_, p3_, p4_);
    }
    // HISTRY's layout replaced by these lines, on the paper form `form`.
    static void store_histry(const std::string& text, const char* form) {
        // The layout lies in P6, the paper form in the report's header record in P5. That header
        // is read and written back whole, so only its form code changes.
        store_layout("DEMO\\P6.DAT", "RHISTRY01", text);
        int file = 0;
        ASSERT_EQ(open_file(&file, "DEMO\\P5.DAT", kModeNormal), 0);
        ReportDefinition header{};
        ASSERT_EQ(read_record(file, "RHISTRY", &header, sizeof header), 0);
        std::memset(header.form_code, ' ', sizeof header.form_code);
        std::memcpy(header.form_code, form, std::strlen(form));
        EXPECT_EQ(write_record(file, "RHISTRY", &header), 0);
        close_file(file);
    }
    ContactRecord contact_{};
    int p1_ = 0, p3_ = 0, p4_ = 0;
};

const char* const kHead =
    "Harbourside Office Supply - Contact history                        Page     1\r\n"
    "Mr. Daniel R Okafor\r\n"
    "Casco Bay Marine Supply\r\n";
// The contact's activities from oldest to newest; the tests build their expected text by choosing
// and ordering these lines.
const char* const kCall = "    10/03/94    CAL   follow-up                          0.00\r\n";
const char* const kLetter = "    10/10/94    LTS   follow-up                          0.00\r\n";
const char* const kQuote = "    10/24/94    QUO   follow-up 11/07/94   CAL       4,375.50\r\n";

TEST_F(QuickReportTest, TheContactsActivitiesPrintInTheCriteriasOrder) {
    struct Case {
        char order;
        std::vector<const char*> activities;
    };
    // A prints the oldest first, D the newest first, and L just the latest: of 10/03, 10/10 and
    // 10/24 the quote of 10/24 remains.
    const Case cases[] = {
        {'A', {kCall, kLetter, kQuote}},
        {'D', {kQuote, kLetter, kCall}},
        {'L', {kQuote}},
    };
    for (const Case& c : cases) {
        store_criteria("HISTRY", c.order, "Q.TXT");
        run("\"HISTRY\" F9");
        std::string expected = kHead;
        for (const char* a : c.activities) expected += a;
        expected += "\f";
        EXPECT_EQ(file_text("Q.TXT"), expected) << c.order;
    }
}

TEST_F(QuickReportTest, TheDemoCriteriaPrintOnlyThePhoneCalls) {
    // No criteria are stored first, so the demo office's own record decides both the selection and
    // the file name, HISTRY.TXT.
    run("\"HISTRY\" F9");
    EXPECT_EQ(file_text("HISTRY.TXT"), std::string(kHead) + kCall + "\f");
}

TEST_F(QuickReportTest, ACriteriaRecordStoredAtAnotherLengthIsReadForItsFields) {
    // Damaged lengths: cut short after the output file, or stored longer
    // than the record is; either prints to the file it names.
    for (const size_t length : {size_t{60}, size_t{2000}}) {
        // At length 60 only the first 60 bytes of c are stored; at 2000 the Z filler follows the
        // whole of c and must not show up in any field.
        std::vector<unsigned char> bytes(length, 'Z');
        ReportCriteria c{};
        preset_report_criteria(c, "HISTRY");
        c.length = static_cast<uint16_t>(length);
        c.output_device = 'F';
        std::memcpy(c.printer_code, "TEXT  ", 6);
        std::memset(c.output_file, ' ', sizeof c.output_file);
        std::memcpy(c.output_file, "Q.TXT", 5);
        std::memcpy(bytes.data(), &c, std::min(length, sizeof c));
        int p6 = 0;
        ASSERT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeNormal), 0);
        ASSERT_EQ(write_record_bytes(p6, "RHISTRY02", bytes.data(), length), 0);
        close_file(p6);
        // Without this the second length could pass on the file left by the first.
        std::filesystem::remove("Q.TXT");
        run("\"HISTRY\" F9");
        EXPECT_EQ(file_text("Q.TXT"), std::string(kHead) + kCall + kLetter + kQuote + "\f") << length;
    }
}

TEST_F(QuickReportTest, ABandTheQuickReportCannotPrintIsRefused) {
    store_criteria("CALLS ", 'A', "Q.TXT");
    run("\"CALLS\" F9 Break \"x\"");
    ASSERT_FALSE(seen_screens().empty());
    EXPECT_NE(seen_screens().back()[22].find("TOTAL: this band cannot be used here"), std::string::npos)
        << seen_screens().back()[22];
    EXPECT_FALSE(std::ifstream("Q.TXT").good());
}

TEST_F(QuickReportTest, AnOutputThatCannotBeWrittenEndsWithTheOutputsMessage) {
    // /dev/full can be opened but fails its writes for lack of space, so the error comes from
    // writing and not from opening.
    std::filesystem::create_symlink("/dev/full", "FULL.TXT");
    store_criteria("HISTRY", 'A', "FULL.TXT");
    // While the bands run every waiting key brings up the question that
    // stops printing ("x" goes on); one of them closes the disk-full box.
    std::string keys = "\"HISTRY\" F9";
    for (int i = 0; i < 400; ++i) keys += " Break \"x\"";
    run(keys.c_str());
    // Every screen is searched, because later keys may have replaced the message by the end.
    bool told = false;
    for (const auto& rows : seen_screens()) told = told || rows[22].find("The disk is full") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(QuickReportTest, PagesCopiesDatesAndLabelFormsOfTheDeskVariant) {
    // PAGE=1 only starts a page; field 3 is the integer 1; style B has no
    // comma after the weekday; a label form collects no labels and ends
    // no pages.
    const std::string layout =
        "[HEADER]\nPage [2]\n[3]\n[CONTACT]\n[22]\n[ACTIVITY]\n[12B]\n[PAGE=1]\n[END]";
    // PAGE=1 follows each activity, so three activities start three more pages. The contact band
    // prints on page 1 only, and page 4 holds just the header's two lines. Its closing \f is added
    // in the cases below.
    const std::string copy_plain =
        "Page     1\r\n    1\r\nCasco Bay Marine Supply\r\nMonday October 3, 1994\r\n"
        "\fPage     2\r\n    1\r\nMonday October 10, 1994\r\n"
        "\fPage     3\r\n    1\r\nMonday October 24, 1994\r\n"
        "\fPage     4\r\n    1\r\n";
    const std::string copy_labels =
        "Page     1\r\n    1\r\nCasco Bay Marine Supply\r\nMonday October 3, 1994\r\n"
        "Page     2\r\n    1\r\nMonday October 10, 1994\r\n"
        "Page     3\r\n    1\r\nMonday October 24, 1994\r\n"
        "Page     4\r\n    1\r\n";
    // The criteria ask for two copies: the page numbers start again at 1 in the second, and one \f
    // closes each copy, on the label form too.
    const struct {
        const char* form;
        std::string expected;
    } cases[] = {
        {"PLAIN", copy_plain + "\f" + copy_plain + "\f"},
        {"ADDR3", copy_labels + "\f" + copy_labels + "\f"},
    };
    for (const auto& c : cases) {
        store_histry(layout, c.form);
        store_criteria("HISTRY", 'A', "Q.TXT", 2);
        std::filesystem::remove("Q.TXT");
        run("\"HISTRY\" F9");
        EXPECT_EQ(file_text("Q.TXT"), c.expected) << c.form;
    }
}

TEST_F(QuickReportTest, BlankDateConditionsAreAskedAndEscKeepsTheDateTyped) {
    fix_time_of_day(1994, 11, 1);
    // Two conditions on field 12, the activity date, joined by &. Their values are left blank,
    // which is what makes the report ask for the dates when it runs.
    store_criteria("HISTRY", 'A', "Q.TXT", 1, [](ReportCriteria& c) {
        std::memset(c.expression, ' ', sizeof c.expression);
        std::memcpy(c.expression, "A & B", 5);
        const char* tests[] = {"GE", "LE"};
        for (int i = 0; i < 2; ++i) {
            c.conditions[i].field_number = 12;
            std::memcpy(c.conditions[i].test, tests[i], 2);
            std::memset(c.conditions[i].value, ' ', 8);
        }
    });
    // Both dates start from today; Esc keeps the month and day typed, and
    // the second date is still asked.
    run("\"HISTRY\" F9 Break \"10\" \"05\" Esc \"10\" \"15\" Esc");
    ASSERT_FALSE(seen_screens().empty());
    EXPECT_NE(seen_screens()[0][22].find("Print activity records if Activity Date   GE 11/01/1994"),
              std::string::npos)
        << seen_screens()[0][22];
    // The typed 10 05 and 10 15 replace month and day of 11/01/1994 and the year stays, giving
    // 10/05/1994 to 10/15/1994. The call of 10/03 falls before that range and the quote of 10/24
    // after it, so the letter of 10/10 is left.
    EXPECT_EQ(file_text("Q.TXT"), std::string(kHead) + kLetter + "\f");
}

TEST_F(QuickReportTest, EscWhilePrintingStopsTheReportAndInterruptsNoTaskList) {
    store_criteria("HISTRY", 'A', "Q.TXT");
    // Cleared first, so that the check at the end speaks for this run alone.
    run_settings().esc_flag = 0;
    // A key typed while it prints, and Esc at the question it brings.
    run("\"HISTRY\" F9 \"x\" Esc");
    // The report stops before any line reaches the file, yet the output is still closed with its
    // page end.
    EXPECT_EQ(file_text("Q.TXT"), "\f");
    EXPECT_EQ(run_settings().esc_flag, 0);
}

}  // namespace
