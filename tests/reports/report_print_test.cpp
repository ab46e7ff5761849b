// The band interpreter, breaks, labels and the alignment test, seen in what
// a contact report prints: each layout printed over the office to a file
// (or a printer port) and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "lib/settings/run_settings.h"
#include "reports/layout_compiler.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

// A printed line from texts at their columns, ended by CR LF.
std::string at(std::vector<std::pair<int, std::string>> parts) {
    std::string line;
    for (const auto& [column, text] : parts) {
        // Pads with blanks up to the column first, since replace() throws when its position is
        // past the end of the string. A part that starts before the end of the line overwrites
        // what is there.
        if (line.size() < static_cast<size_t>(column)) line.resize(static_cast<size_t>(column), ' ');
        line.replace(static_cast<size_t>(column), text.size(), text);
    }
    return line + "\r\n";
}
std::string row(const std::string& text) { return text + "\r\n"; }

// Each test builds the office with its own report.
class ReportPrint : public ReportOffice {
protected:
    void SetUp() override {}
};

TEST_F(ReportPrint, AFullPageEndsBeforeTheLineThatDoesNotFit) {
    // The header line and two contacts of two lines each make five lines. Carter's name would be
    // the sixth, so a form feed comes before it and HEADER prints again with page 2. The last page
    // ends with a form feed of its own.
    build(report("PAGES", "SHORT", "[HEADER]\nPage [2]\n[CONTACT]\n[35]\n[26]\n[END]"));
    const std::string out = print("PAGES");
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    // The first page has no form feed before it; each HEADER counts a page.
    EXPECT_EQ(out, row("Page     1") + row("Adams") + row("Portland") + row("Baker") + row("Bangor") + "\f" +
                       row("Page     2") + row("Carter") + row("Boston") + "\f");
    EXPECT_EQ(run_settings().esc_flag, 0);
}

TEST_F(ReportPrint, ActivitiesPrintWithTheirNotesAndCodesWithTheirDescriptions) {
    // In the output each item starts at the column its bracket has in the layout: [59D] stands at
    // 12 after "[35]" and eight blanks, and [13] at 12 as well.
    build(report("NOTES", "PLAIN", "[CONTACT]\n[35]        [59D]\n[ACTIVITY]\n  [12]      [13]\n    [17]\n[END]"));
    const std::string out = print("NOTES");
    // [17] prints as many lines as there are notes, each with the indent, and an empty note
    // becomes an empty line without trailing blanks. QUO and MTG have no notes and get no line at
    // all. XX has no description, so the code itself prints with "NOT found".
    EXPECT_EQ(out, at({{0, "Adams"}, {12, "New England"}}) + at({{2, "03/01/94"}, {12, "CAL"}}) +
                       row("    Called about paper") + row("") + row("    Will order in May") +
                       at({{2, "03/10/94"}, {12, "QUO"}}) + at({{0, "Baker"}, {12, "Canada"}}) +
                       at({{2, "02/15/94"}, {12, "MTG"}}) + at({{0, "Carter"}, {12, "XX  NOT found"}}) + "\f");
}

TEST_F(ReportPrint, BreaksPrintTheirGroupsTotalsAndACalculatedField) {
    // The added contact 2 gives Baker a budget with cents, so that rounding for print can be told
    // from rounding in the sums.
    build(report("STATES", "PLAIN",
                 "[SUBHEAD1 27]\nState [27]\n[CONTACT]\n  [35]      [57]        [T1]\n"
                 "[SUBTOTAL1 27]\n[3]      [27]       [57]        [T1]\n"
                 "[TOTAL]\nAll [3]          [57]        [T1]\n[END]",
                 "    calculated: [{slot: 1, kind: \"$\", width: 10, decimals: 2, formula: \"[57] * 2\"}]\n") +
          "contacts:\n  - {number: \"2\", first: Bob, last: Baker, city: Bangor, state: ME,"
          " fields: {Budget: \"300.25\"}}\n");
    Print how;
    // Sorted on [27] the contacts come as Carter (MA), then Adams and Baker (ME), so each state
    // forms one unbroken group for the breaks.
    how.sort = {{27, ' '}};
    const std::string out = print("STATES", how);
    // [3] starts again with each group (1, then 2) and counts all three contacts in TOTAL. The
    // sums keep the cents that [57] does not show: 2,000 + 300.25 prints as 2,300, yet T1 is
    // 4,600.50 and not 4,600.00. With Carter's 70 the end total is 2,370.25, doubled 4,740.50.
    EXPECT_EQ(out, row("State MA") + at({{2, "Carter"}, {12, "         70"}, {24, "           140.00"}}) +
                       at({{0, "      1"}, {9, "MA"}, {20, "         70"}, {32, "           140.00"}}) +
                       row("State ME") + at({{2, "Adams"}, {12, "      2,000"}, {24, "         4,000.00"}}) +
                       at({{2, "Baker"}, {12, "        300"}, {24, "           600.50"}}) +
                       at({{0, "      2"}, {9, "ME"}, {20, "      2,300"}, {32, "         4,600.50"}}) +
                       at({{0, "All"}, {4, "      3"}, {17, "      2,370"}, {29, "         4,740.50"}}) + "\f");
}

TEST_F(ReportPrint, TheLastGroupClosesWithoutATotalBand) {
    // A break on the first address line, which is not in the record: it
    // does not change at the end, yet the open group still closes.
    build(report("COUNTS", "PLAIN", "[CONTACT]\n[35]\n[SUBTOTAL1 4(1)]\nend of [4]: [3]\n[END]"));
    const std::string out = lines(print("COUNTS"));
    // The subtotal comes out after the group's contact and shows the value of the group that
    // ended, not of the contact that follows. Every contact here is a group of its own, so the
    // count is 1 each time.
    EXPECT_EQ(out, "Adams\nend of A  :       1\nBaker\nend of B  :       1\nCarter\nend of C  :       1\n\f");
}

TEST_F(ReportPrint, LabelsFillThreeAcrossAndTheLastRowPrintsAtTheEnd) {
    // Each label has three lines, the last one blank. The fourth contact does not fit in the first
    // row of three and opens a second.
    build(report("LABELS", "LABEL3", "[CONTACT]\n[33]  [35]\n[26]\n\n[END]") +
          "contacts:\n  - {number: \"4\", first: Dee, last: Dunn, city: Augusta, state: ME}\n");
    const std::string out = print("LABELS");
    // A row of labels prints line by line across, all names and then all cities, so it can go out
    // only when it is full or the contacts have ended. Dunn's row holds one label and still takes
    // its three lines.
    EXPECT_EQ(out, at({{0, "Ann   Adams"}, {12, "Bob   Baker"}, {24, "Cy    Carter"}}) +
                       at({{0, "Portland"}, {12, "Bangor"}, {24, "Boston"}}) + row("") + row("Dee   Dunn") +
                       row("Augusta") + row("") + "\f");
}

TEST_F(ReportPrint, TheAlignmentTestPrintsUntilTheAnswerIsNo) {
    build(report("ALIGN", "TEST4", "[CONTACT]\n[35]\n[END]"));
    const std::string port = dir_.file("LPT1.OUT");
    // The variable names a file that takes what is printed to port 1, so the test can read the
    // port's output back.
    setenv("PELLMARK_LPT1", port.c_str(), 1);
    Print how;
    how.device = '1';
    how.file = "NONE";
    how.attended = true;
    // The keys answer the messages in the order they are shown: Enter for 154, y for the first
    // 155, n for the second. The n ends the alignment test and the report follows in the same
    // output.
    g_answers = {keys::kEnter, 'y', 'n'};
    print("ALIGN", how);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{154, 155, 155}));
    EXPECT_EQ(read_file(port), row("XXXXXX") + row("x") + row("x") + row("XXXXXX") + row("Adams") + row("Baker") +
                                   row("Carter") + "\f");
    EXPECT_STREQ(run_settings().printer_form, "TEST4 ");
    // Unattended: nothing is asked and no test printed, but the form is
    // recorded.
    g_shown.clear();
    // Without the old file the next read can hold only what the second run printed.
    std::remove(port.c_str());
    // Overwrites the recorded form so that the last check proves the second run set it. Six
    // characters are copied, the length of a blank-padded code such as "TEST4 ", and the
    // terminating zero after them stays.
    std::memcpy(run_settings().printer_form, "******", 6);
    how.attended = false;
    print("ALIGN", how);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(read_file(port), row("Adams") + row("Baker") + row("Carter") + "\f");
    EXPECT_STREQ(run_settings().printer_form, "TEST4 ");
    // The environment belongs to the whole process, so the variable would otherwise reach the
    // tests that run after this one.
    unsetenv("PELLMARK_LPT1");
}

TEST_F(ReportPrint, AWidenedCompanyNamePrintsTheSameEachTime) {
    // A street line that begins with + carries on the name: "Comp" and "any of Maine" join without
    // the plus sign. The item is printed twice because joining the parts must not change the
    // record for the next use.
    build(report("WIDE", "PLAIN", "[CONTACT]\n[22+]\n[22+]\n[END]") +
          "contacts:\n  - {number: \"1\", name: \"Harbourside Office Supply Comp\", street: [\"+any of Maine\"],"
          " last: Adams}\n");
    const std::string out = lines(print("WIDE"));
    // Keeps the first contact's two lines: the inner find stops at the first line end, the outer
    // one at the second, and the + 1 includes it.
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "Harbourside Office Supply Company of Maine\nHarbourside Office Supply Company of Maine\n");
}

TEST_F(ReportPrint, AHeaderLongerThanItsPageNeverStartsItself) {
    // Six header lines are more than the five that fitted on a SHORT page in the PAGES test. If
    // running over the page inside HEADER began a new page, the header would start again without
    // end. Instead it prints whole, one contact follows it, and the next contact brings the page
    // break.
    build(report("TALL", "SHORT", "[HEADER]\nh1\nh2\nh3\nh4\nh5\nh6\n[CONTACT]\n[35]\n[END]"));
    const std::string out = lines(print("TALL"));
    const std::string head = "h1\nh2\nh3\nh4\nh5\nh6\n";
    EXPECT_EQ(out, head + "Adams\n\f" + head + "Baker\n\f" + head + "Carter\n\f");
}

TEST_F(ReportPrint, CopiesRepeatTheWholeReportOnANewPage) {
    build(report("TWICE", "PLAIN", "[HEADER]\nPage [2]\n[CONTACT]\n[35]\n[TOTAL]\n[3]\n[END]"));
    Print how;
    how.copies = 2;
    const std::string copy = "Page     1\nAdams\nBaker\nCarter\n      3\n";
    // The second copy starts afresh: its page number is 1 again and its total is 3, not 6. The
    // form feed that ends the first copy puts the second on a new page.
    EXPECT_EQ(lines(print("TWICE", how)), copy + "\f" + copy + "\f");
}

TEST_F(ReportPrint, ActivityOrderAndConditionsChooseTheActivities) {
    build(report("ACTS", "PLAIN", "[CONTACT]\n[35]\n[ACTIVITY]\n  [13] [16]\n[END]"));
    Print how;
    // D prints the newest activity first, so Adams's QUO of March 10 comes before the CAL of March
    // 1.
    how.order = 'D';
    auto activity = [](const char* code, const char* amount) { return at({{2, code}, {7, amount}}); };
    EXPECT_EQ(print("ACTS", how), row("Adams") + activity("QUO", "        500.00") + activity("CAL", "          0.00") +
                                      row("Baker") + activity("MTG", "         25.00") + row("Carter") + "\f");
    // Only the newest activity that passes: here the oldest.
    how.order = 'L';
    how.formula = "A";
    // The condition is applied before the newest is chosen. Adams's newest activity is QUO, which
    // fails, so CAL prints. Baker has only MTG and gets no activity line, but the contact line
    // still prints.
    how.conditions = {line(13, "EQ", "CAL")};
    EXPECT_EQ(print("ACTS", how), row("Adams") + activity("CAL", "          0.00") + row("Baker") + row("Carter") + "\f");
}

TEST_F(ReportPrint, AnActivitySortPrintsEachRowWithItsOwnActivity) {
    build(report("ROWS", "PLAIN", "[CONTACT]\n[35]\n[ACTIVITY]\n  [12]\n[END]"));
    Print how;
    // Sorting on an activity field makes one row of each activity. Adams has two and prints twice,
    // each time with only that row's activity, and Carter, who has none, does not appear.
    how.sort = {{12, ' '}};
    EXPECT_EQ(lines(print("ROWS", how)),
              "Baker\n  02/15/94\nAdams\n  03/01/94\nAdams\n  03/10/94\n\f");
}

TEST_F(ReportPrint, TheActivitySummaryCountsEachCodeWithATotalLine) {
    build(report("SUMS", "PLAIN", "[CONTACT]\n[35]\n[ACTIVITY]\n[ASUM]\n  [13]  [3]      [16]\n[TOTAL]\n[END]"));
    auto sum = [](const char* code, const char* count, const char* amount) {
        return at({{2, code}, {8, count}, {17, amount}});
    };
    // The codes come in alphabetical order, and the line without a code adds them up only where
    // there is more than one, so Baker has none. Carter has no activities: the four lines after
    // that name are the summary of the whole report, 1 + 1 + 1 = 3 activities and 0 + 25 + 500 =
    // 525.00.
    EXPECT_EQ(print("SUMS"), row("Adams") + sum("CAL", "      1", "          0.00") +
                                 sum("QUO", "      1", "        500.00") + sum("", "      2", "        500.00") +
                                 row("Baker") + sum("MTG", "      1", "         25.00") + row("Carter") +
                                 sum("CAL", "      1", "          0.00") + sum("MTG", "      1", "         25.00") +
                                 sum("QUO", "      1", "        500.00") + sum("", "      3", "        525.00") + "\f");
}

TEST_F(ReportPrint, AMissingDefinitionOrABrokenFormPrintsNothing) {
    // LAB4: 4 labels of 100 across do not fit the 200 characters of a line.
    build(report("NOLINE", "NOLINE", "[CONTACT]\n[35]\n[END]") + "---\n" +
          report("LAB4", "WIDE4", "[CONTACT]\n[35]\n[END]") + "---\n" +
          "reports:\n  - {code: NOFORM, form: MISSING, layout: \"[35]\"}\n"
          "page_forms:\n  - {code: WIDE4, description: Wide, labels_across: 4, lines_per_page: 3, width: 100}\n");
    // ABSENT is defined nowhere and NOFORM names a form that does not exist. Number 0 goes with
    // the messages that are known by their text alone.
    const struct {
        const char* code;
        int message;
    } cases[] = {{"ABSENT", 150}, {"NOFORM", 152}, {"NOLINE", 0}, {"LAB4", 0}};
    for (const auto& c : cases) {
        g_shown.clear();
        // Each failure sets the flag to 1, so without the reset a later case would pass on the
        // flag of the one before.
        run_settings().esc_flag = 0;
        EXPECT_EQ(print(c.code), "") << c.code;
        EXPECT_EQ(outcome_, StepOutcome::kFailed) << c.code;
        EXPECT_EQ(run_settings().esc_flag, 1) << c.code;
        // An ASSERT, because the next line reads the first element and must not run on an empty
        // list.
        ASSERT_EQ(g_shown.size(), 1u) << c.code;
        EXPECT_EQ(g_shown[0].number, c.message) << c.code;
    }
    // The list is cleared for each case, so this is the message of LAB4 and holds only while LAB4
    // is the last case. Its labels need 4 * 100 = 400 characters.
    EXPECT_EQ(g_shown[0].text, "The labels of form WIDE4 (4 across, 100 wide) do not fit a line of 200 characters");
}

TEST_F(ReportPrint, FieldItemsPrintByTheirKind) {
    // 195 blanks leave room for four of the ten letters.
    const std::string far(195, ' ');
    build(report("ITEMS", "PLAIN",
                 "[CONTACT]\n[35]      [29]                  [43.1]\n" + far + "ABCDEFGHIJ\n[ACTIVITY]\n  [17.3]\n[END]") +
          "contacts:\n  - {number: \"5\", last: Euler, country: DE, phone: \"+49 30 1234567\"}\n");
    const std::string blank_phone = "(   )    -    ";
    const std::string cut = row(far + "ABCD");   // a printed line ends at 199 characters
    // A missing phone prints as the empty mask, while Euler's, with country DE, prints just as it
    // was entered. [17.3] picks the third note line and, unlike a plain [17], leaves an empty line
    // for an activity without one.
    EXPECT_EQ(print("ITEMS"), at({{0, "Adams"}, {10, "(207) 555-0111"}, {32, "Janet Sorensen"}}) + cut +
                                  row("  Will order in May") + row("") +
                                  at({{0, "Baker"}, {10, blank_phone}, {32, "Janet Sorensen"}}) + cut + row("") +
                                  at({{0, "Carter"}, {10, blank_phone}, {32, "Janet Sorensen"}}) + cut +
                                  at({{0, "Euler"}, {10, "+49 30 1234567"}}) + cut + "\f");
}

TEST_F(ReportPrint, PromptsPrintWhatWasTypedAtTheStart) {
    build(report("ASK", "PLAIN", "[HEADER]\nFor [P1:Region]   and [P3]\n[CONTACT]\n[35]\n[END]"));
    ASSERT_TRUE(keyboard_use_script("\"North\" Enter \"East\" F9"));
    // The second text goes to P3, as P2 is not in the layout. "and" keeps its layout column 18
    // although North is shorter than "[P1:Region]".
    EXPECT_EQ(print("ASK"), at({{0, "For North"}, {18, "and"}, {22, "East"}}) + row("Adams") + row("Baker") +
                                row("Carter") + "\f");
    EXPECT_EQ(outcome_, StepOutcome::kDone);
}

bool g_key_pushed = false;
int g_views = 0;
// The third record seen gets a key waiting, as if typed while it prints.
bool type_at_third_record(const char*) {
    if (++g_views == 3 && !g_key_pushed) {
        g_key_pushed = keyboard_use_script("\"x\"");
    }
    // Every record may be seen: the rights test serves here only as a hook that is called as the
    // records go by.
    return true;
}

TEST_F(ReportPrint, EscWhilePrintingKeepsTheContactInTheResumeKey) {
    build(report("STOP", "PLAIN", "[CONTACT]\n[35]\n[TOTAL]\nend\n[END]"));
    // The counters are globals, so a repeated run of the test in the same process has to start
    // them again.
    g_views = 0;
    g_key_pushed = false;
    set_view_rights_test(type_at_third_record);
    // The waiting x only interrupts the printing and brings up message 161. This Esc is the answer
    // that stops the report.
    g_answers = {keys::kEsc};
    const std::string out = print("STOP");
    // The hook holds for the whole program and is taken out before the checks, so that it cannot
    // act in later tests.
    set_view_rights_test(nullptr);
    EXPECT_EQ(shown_numbers(), std::vector<int>{161});
    EXPECT_EQ(outcome_, StepOutcome::kInterrupted);
    EXPECT_EQ(run_settings().esc_flag, 1);
    // The key is the contact number set right in ten characters. It names Carter, the first
    // contact not yet printed, so a resumed run would leave nobody out.
    EXPECT_EQ(std::string(restart_.resume_key), "         3");
    // Stopped: no TOTAL, the output closed.
    EXPECT_EQ(lines(out), "Adams\nBaker\n\f");
}

}  // namespace
}  // namespace report_test
