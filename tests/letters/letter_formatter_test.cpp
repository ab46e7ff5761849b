// The built-in formatter through the report output to a file: a two-page
// letter byte for byte (wrap, underline, justification, '?' suppression,
// the page end), then single pages for the paragraph, margin and page
// rules, and the broken references, missing pages and keys that stop it.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "letters/letter_formatter.h"
#include "letters/letter_records.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "tests/letters/letters_fixture.h"

namespace {

// Prints letters and single pages to a file through the report output and compares the bytes. The
// fixture loads the PLAIN printer, whose control strings are readable marks such as <U>, so the
// expected text shows where a string was sent. print_letter follows a stored letter through its
// chain of pages, while print_page formats lines given in the test and strips the opening and
// closing marks. Both open the output, print, close it and read OUT.TXT, in that order. The Chains
// fixture adds letters whose page chains are broken, endless or empty.
const std::string kOpened = "<R><F1><B1>";
// Closing the output sends a form feed and the reset string, so even a letter without text ends
// with these marks.
const std::string kClosed = "<FF><R>";

class Formatter : public LetterOffice {
protected:
    void SetUp() override {
        LetterOffice::SetUp();
        int parm = 0;
        ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeReadOnly), 0);
        PrinterRecord printer{};
        // The record key is the letter P followed by the blank-padded printer code.
        ASSERT_EQ(read_record(parm, "PPLAIN ", &printer, sizeof printer), 0);
        close_file(parm);
        OutputSettings& out = run_settings().output;
        // The strings live in the run settings from here on, so set_string can alter one for a
        // single test.
        std::memcpy(out.control_strings, printer.control_strings, sizeof out.control_strings);
        out.destination = kToFile;
        put_text(out.file_name, sizeof out.file_name, "OUT.TXT");
        ASSERT_EQ(open_file(&codes_, "OFFICE\\P3.DAT", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&pages_, "OFFICE\\P6.DAT", kModeReadOnly), 0);
        std::memset(table_, 0, sizeof table_);
        build_letter_field_table(table_, dictionary_, reinterpret_cast<unsigned char*>(&contact_), address_);
        set_today_field(table_, dictionary_, today_);
        // The address block is composed from the finished table, so this must come after the table
        // is built.
        ASSERT_EQ(build_address_block(address_, table_, dictionary_, reinterpret_cast<unsigned char*>(&contact_), 1,
                                      codes_, kContactCountryOffset),
                  0);
    }
    // The slot is cleared first so that no bytes of a longer earlier string remain. The new bytes
    // must fit in kControlStringSize.
    void set_string(int n, const char* bytes) {
        char* s = run_settings().output.control_strings[n];
        std::memset(s, 0, kControlStringSize);
        std::memcpy(s, bytes, std::strlen(bytes));
    }
    // The letter as a step prints it: string 6, the margins, the pages.
    std::string print_letter(const char* code, int* result = nullptr) {
        int letters = 0;
        EXPECT_EQ(open_file(&letters, "OFFICE\\P5.DAT", kModeReadOnly), 0);
        LetterDefinition letter{};
        EXPECT_EQ(read_letter_definition(letters, code, letter), 0);
        close_file(letters);
        LetterLayout layout;
        layout.left_margin = letter.left_margin;
        layout.right_margin = letter.right_margin;
        layout.first_page = letter.first_page;
        // The copy starts at kind and runs on for the size of the key, so it depends on the key's
        // members lying next to each other, in this order, in LetterDefinition.
        std::memcpy(layout.key, &letter.kind, sizeof layout.key);
        // The line count is not read from the form record; 4 and 14 repeat the two forms in the
        // office description and must change with them.
        layout.lines_per_page = std::strncmp(letter.form_code, "SHORT", 5) == 0 ? 4 : 14;
        EXPECT_EQ(open_report_output(), 0);
        // The start string goes out before the margins, which gives the <F2><M> found in front of
        // the letter's text.
        send_printer_string(kStringLetterStart);
        set_letter_margins(layout.left_margin, layout.right_margin);
        ControlWordState state;
        const int r = print_letter_pages(page_, pages_, table_, dictionary_, layout, state);
        if (result) *result = r;
        // The file is read only after closing, because closing adds the final marks.
        close_report_output();
        return read_file("OUT.TXT");
    }
    // One page of stored lines (an "[end]" line is not added).
    std::string print_page(std::initializer_list<const char*> lines, int left, int right, int lines_per_page,
                           int* result = nullptr, int justify = 0) {
        std::string text;
        // A stored page is a run of zero-terminated lines, and an empty line is a lone zero byte.
        for (const char* l : lines) text += std::string(l) + '\0';
        // The zero bytes after the last line are part of the size handed to the formatter, so a
        // page in these tests always has a tail of empty lines.
        text.append(64, '\0');
        LetterLayout layout;
        layout.left_margin = left;
        layout.right_margin = right;
        layout.lines_per_page = lines_per_page;
        ControlWordState state;
        state.justify = justify;
        EXPECT_EQ(open_report_output(), 0);
        const int r = format_letter_page(text.data(), text.size(), dictionary_, layout, state, table_);
        if (result) *result = r;
        close_report_output();
        std::string out = read_file("OUT.TXT");
        // The marks are checked here so that the tests can state the page's own text alone.
        EXPECT_EQ(out.compare(0, kOpened.size(), kOpened), 0) << out;
        EXPECT_EQ(out.compare(out.size() - kClosed.size(), kClosed.size(), kClosed), 0) << out;
        return out.substr(kOpened.size(), out.size() - kOpened.size() - kClosed.size());
    }

    int codes_ = 0;
    int pages_ = 0;
    // The entries point into contact_, address_ and today_, which therefore have to live as long
    // as the table is used.
    FieldRef table_[kDictionarySlots];
    char address_[kAddressBlockSize] = {};
    char today_[kTodayTextSize] = {};
    LetterPage page_{};
};

// Margins 5 and 30 leave four blanks and 26 columns. "This letter is about your" takes 25, so
// "order" wraps. The stored line with [JP ON] runs on from that wrapped paragraph, which is why
// "next lines nicely." is already spread to 26. In "here  and it runs over the" a single blank is
// missing, and it goes to the first gap. The 13 printed lines and the suppressed one make up the
// form's 14.
TEST_F(Formatter, TwoPageLetterByteForByte) {
    int result = -1;
    const std::string out = print_letter("TWOPG", &result);
    EXPECT_EQ(result, 0);
    const std::string expected = kOpened + "<F2><M>"
        "    September 29, 1994<CR>\n"
        "    Mr. John Q Smith<CR>\n"
        "    Purchasing Manager<CR>\n"
        "    <CR>\n"
        "    Dear John:<CR>\n"
        "    This letter is about your<CR>\n"
        "    <U>order<u> which wraps onto the<CR>\n"
        "    next     lines     nicely.<CR>\n"
        "    Justified   text   follows<CR>\n"
        "    here  and it runs over the<CR>\n"
        "    margin so it wraps.<CR>\n"
        "    <CR>\n"
        "    <CR>\n"
        "<FF>"
        "    Page 2 of the letter <CR>\n" + kClosed;
    EXPECT_EQ(out, expected);
}

TEST_F(Formatter, ParagraphsWrapAndRunOnOnlyAfterAWrap) {
    const struct {
        std::initializer_list<const char*> lines;
        int justify;
        const char* printed;
    } cases[] = {
        // Lines that fit print line for line.
        {{"one two", "three", "[end]"}, 0, " one two<CR>\n three<CR>\n <CR>\n"},
        // Once a line wrapped, the next stored line runs on and is wrapped again.
        {{"aaa bbb ccc", "ddd", "", "eee", "[end]"}, 0, " aaa bbb<CR>\n ccc ddd<CR>\n <CR>\n eee<CR>\n <CR>\n"},
        // A line that starts with a blank ends the paragraph.
        {{"aaa bbb ccc", " ddd", "[end]"}, 0, " aaa bbb<CR>\n ccc<CR>\n  ddd<CR>\n <CR>\n"},
        // Consecutive empty lines print empty lines.
        {{"x", "", "", "y", "[end]"}, 0, " x<CR>\n <CR>\n <CR>\n y<CR>\n <CR>\n"},
        // A word longer than the width is printed whole.
        {{"ab abcdefghijklm cd", "[end]"}, 0, " ab<CR>\n abcdefghijklm<CR>\n cd <CR>\n"},
        // Justified: stored lines run on; the paragraph's last line stays ragged.
        {{"aa bb ccc dd", "ee", "[end]"}, 1, " aa    bb<CR>\n ccc   dd<CR>\n ee <CR>\n"},
        // Text after the [end] reference on its line is not printed.
        {{"x", "last [end] not this", "nor this"}, 0, " x<CR>\n last <CR>\n"},
    };
    // Margins 2 and 9 give one leading blank and eight columns. "aaa bbb" takes seven and " ccc"
    // would make eleven, so it wraps; justified, "aa bb" gets four blanks between its words to
    // reach eight. Twenty lines a page keep the page end out of these cases.
    for (const auto& c : cases) EXPECT_EQ(print_page(c.lines, 2, 9, 20, nullptr, c.justify), c.printed);
}

// In the first case a, the suppressed line, b and c use up the four lines, so only three are
// printed and d is cut before [end] is reached.
TEST_F(Formatter, PagesEndAtTheFormsLinesCountingSuppressedOnes) {
    // Four lines a page: the suppressed line counts, the fifth is not printed.
    EXPECT_EQ(print_page({"a", "[66?]gone", "b", "c", "d", "[end]"}, 2, 9, 4), " a<CR>\n b<CR>\n c<CR>\n");
    // A line's control words are not sent when the line is suppressed.
    EXPECT_EQ(print_page({"[BP][66?]x", "y", "[end]"}, 2, 9, 4), " y<CR>\n <CR>\n");
}

// With both margin strings empty, the formatter writes the left margin as blanks itself, one fewer
// than the margin's column. Once the printer has strings for them, the text starts without blanks.
TEST_F(Formatter, MarginsWithAndWithoutTheMarginStrings) {
    // Underlining wraps: the margin of the next line is not underlined.
    EXPECT_EQ(print_page({"[UL ON]aaa bbb ccc[UL OFF]", "[end]"}, 3, 9, 10),
              "  <U>aaa bbb<CR>\n<u>  <U>ccc<u> <CR>\n");
    // A left margin of 0 writes no blanks; with string 3 empty and 8, seven.
    EXPECT_EQ(print_page({"x", "[end]"}, 0, 9, 10), "x<CR>\n<CR>\n");
    EXPECT_EQ(print_page({"x", "[end]"}, 8, 20, 10), "       x<CR>\n       <CR>\n");
    set_string(kStringLeftMargin, "<L>");
    set_string(kStringRightMargin, "<R>");
    EXPECT_EQ(print_page({"x", "[end]"}, 8, 20, 10), "x<CR>\n<CR>\n");
    EXPECT_EQ(open_report_output(), 0);
    // The margins are set by moving to the column: three blanks and <L> for 3, then 6 - 3 = 3 more
    // blanks and <R> for 6.
    set_letter_margins(3, 6);
    close_report_output();
    EXPECT_EQ(read_file("OUT.TXT"), kOpened + "<M>   <L>   <R>" + kClosed);
}

// The widest line the margins may give, justified so that the stored lines
// run on: every word is printed, a field's text past the width included.
TEST_F(Formatter, TheWidestLineLosesNoText) {
    std::vector<std::string> stored;
    int word = 0;
    // Nine lines of ten numbered words make w1 to w90; the fourth line also carries the address
    // field, so field text falls in the middle of the running paragraph.
    for (int line = 0; line < 9; ++line) {
        std::string text;
        for (int i = 0; i < 10; ++i) text += "w" + std::to_string(++word) + (i < 9 ? " " : "");
        stored.push_back(text + (line == 3 ? " [4]" : ""));
    }
    stored.push_back("[end]");
    std::string text;
    for (const std::string& l : stored) text += l + '\0';
    text.append(64, '\0');
    LetterLayout layout;
    layout.left_margin = 1;
    // Left margin 1 makes the line exactly kLongestLetterLine columns wide, the limit that
    // letter_margins_usable accepts.
    layout.right_margin = kLongestLetterLine;
    layout.lines_per_page = 20;
    ControlWordState state;
    state.justify = 1;
    ASSERT_EQ(open_report_output(), 0);
    EXPECT_EQ(format_letter_page(text.data(), text.size(), dictionary_, layout, state, table_), 0);
    close_report_output();
    const std::string out = read_file("OUT.TXT");
    std::string words;
    const std::regex each("w[0-9]+");
    // The words are collected in printed order without their spacing, so justification does not
    // matter, but a lost, repeated or cut word does.
    for (auto m = std::sregex_iterator(out.begin(), out.end(), each); m != std::sregex_iterator(); ++m)
        words += m->str() + " ";
    std::string expected;
    for (int w = 1; w <= word; ++w) expected += "w" + std::to_string(w) + " ";
    EXPECT_EQ(words, expected) << out;
    EXPECT_NE(out.find("Mr. John Q Smith"), std::string::npos) << out;
}

// What counts is the width, right - left + 1: 0 and 0 still give one column, 61 and 60 give none,
// and 1 with kLongestLetterLine + 1 is one too wide. A negative left margin is refused as well.
TEST(LetterMargins, OnlyMarginsThatGiveALineThePrinterCanTakeAreUsable) {
    const struct {
        int left, right;
        bool usable;
    } cases[] = {{8, 73, true}, {0, 0, true}, {1, kLongestLetterLine, true}, {0, kLongestLetterLine - 1, true},
                 {1, kLongestLetterLine + 1, false}, {61, 60, false}, {-1, 60, false}};
    for (const auto& c : cases)
        EXPECT_EQ(letter_margins_usable("CODE  ", c.left, c.right), c.usable) << c.left << " " << c.right;
}

TEST_F(Formatter, BrokenReferencesStopTheLetterWithoutInterruptingTheRun) {
    const struct {
        std::initializer_list<const char*> lines;
        const char* message;
        const char* printed;
    } cases[] = {
        {{"before", "a [22 [33] b", "[end]"}, "A [ inside a reference", " before<CR>\n"},
        {{"before", "a [22", "33]", "[end]"}, "Line ends inside a reference", " before<CR>\n"},
    };
    for (const auto& c : cases) {
        // Messages pile up across rows, so they are cleared for the single-message check below.
        shown_messages().clear();
        int result = 0;
        EXPECT_EQ(print_page(c.lines, 2, 40, 20, &result), c.printed);
        EXPECT_EQ(result, 1);
        // The flag stays 0, so a bad reference ends this letter alone, in contrast to a missing
        // page.
        EXPECT_EQ(run_settings().esc_flag, 0);
        ASSERT_EQ(shown_messages().size(), 1u);
        EXPECT_EQ(shown_messages()[0].text, c.message);
    }
}

TEST_F(Formatter, AKeyWhilePrintingAsksAndEscStops) {
    int result = 0;
    std::string printed;
    // No answer is prepared here, and printing carries on after the question.
    with_keys("\"x\"", [&] { printed = print_page({"one", "two", "[end]"}, 2, 40, 20, &result); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed, " one<CR>\n two<CR>\n <CR>\n");
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].number, kMsgKeyWhilePrinting);
    message_answers() = {kEscKey};
    with_keys("\"x\"", [&] { printed = print_page({"one", "two", "[end]"}, 2, 40, 20, &result); });
    EXPECT_EQ(result, 1);
    // The key is noticed before the first line goes out, so nothing of the page is printed.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(run_settings().esc_flag, 1);
}

// Adds letters to the same office by appending a second YAML document after the --- line. HOLE
// points to a page 7 that is not there, LOOP leads from its second page back to the first, EMPTY
// has no pages, and NOEND and LONG6 lack an [end] line.
class Chains : public Formatter {
protected:
    std::string description() const override {
        return std::string(kLetterOffice) + R"yaml(
---
letters:
  - code: HOLE
    form: SHORT
    margins: [1, 20]
    pages:
      - {lines: [first, "[end]"], next: 7}
  - code: LOOP
    form: SHORT
    margins: [1, 20]
    pages:
      - {lines: ["[2]", "[end]"]}
      - {lines: ["[2]", "[end]"], next: 1}
  - code: EMPTY
    form: SHORT
    margins: [1, 20]
  - code: NOEND
    form: SHORT
    margins: [1, 20]
    pages: [{lines: [one, two]}]
  - code: LONG6
    form: SHORT
    margins: [1, 20]
    pages: [{lines: [l1, l2, l3, l4, l5, l6]}]
)yaml";
    }
};

// The form feed after the first page is sent before the next one is found to be missing, so <FF>
// appears twice: once for the page change and once on closing.
TEST_F(Chains, AMissingPageStopsTheLetterAndInterruptsTheRun) {
    int result = 0;
    EXPECT_EQ(print_letter("HOLE", &result), kOpened + "<F2><M>first<CR>\n<CR>\n<FF>" + kClosed);
    EXPECT_EQ(result, kLetterBroken);
    EXPECT_EQ(run_settings().esc_flag, 1);
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].text, "A page is missing");
}

// The text [2] is the running page number, which keeps counting through the loop, so the last page
// printed shows 99.
TEST_F(Chains, AChainThatLoopsEndsAfterNinetyNinePages) {
    int result = 0;
    const std::string out = print_letter("LOOP", &result);
    EXPECT_EQ(result, kLetterBroken);
    EXPECT_NE(out.find("99<CR>\n"), std::string::npos);
    EXPECT_EQ(out.find("100<CR>\n"), std::string::npos);
}

// With a four-line form, NOEND's two lines are followed by two empty ones, and LONG6 loses l5 and
// l6.
TEST_F(Chains, APageWithoutEndIsFilledOrCutAtTheFormsLength) {
    EXPECT_EQ(print_letter("NOEND"), kOpened + "<F2><M>one<CR>\ntwo<CR>\n<CR>\n<CR>\n" + kClosed);
    EXPECT_EQ(print_letter("LONG6"), kOpened + "<F2><M>l1<CR>\nl2<CR>\nl3<CR>\nl4<CR>\n" + kClosed);
}

// The start and margin strings are still sent, and having no pages counts as success.
TEST_F(Chains, ALetterWithoutPagesPrintsNoText) {
    int result = -1;
    EXPECT_EQ(print_letter("EMPTY", &result), kOpened + "<F2><M>" + kClosed);
    EXPECT_EQ(result, 0);
}

}  // namespace
