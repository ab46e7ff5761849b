// The letter viewer: each document format's byte rules with damaged
// lengths bounded by the document, the display lines and their wrapping,
// a page chain that ends, loops or holds a page longer than its record,
// and the viewer opened on an activity of the demo office with its
// refusals, its paging and its work file removed afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desk/letters/letter_document_reader.h"
#include "desk/letters/letter_view_conversion.h"
#include "desk/letters/letter_view_file.h"
#include "desk/letters/letter_viewer.h"
#include "letters/letter_messages.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

// The reader's events as text: '|' a line end, '/' a page end, '$' the end.
std::string events(const std::string& document) {
    DocumentFormat f;
    if (!recognise_document(document, &f)) return "unknown";
    DocumentReader r(document, f);
    // The kind comes first in the text, so each expected string also checks which format was
    // recognised.
    std::string out(1, f.kind);
    out += ':';
    // A reader that never reports the letter's end gives "..." after 100000 events, a failed
    // comparison instead of a test that hangs.
    for (int guard = 0; guard < 100000; ++guard) {
        char c = 0;
        switch (r.next(&c)) {
        case DocumentEvent::kText: out += c; break;
        case DocumentEvent::kLineEnd: out += '|'; break;
        case DocumentEvent::kPageEnd: out += '/'; break;
        case DocumentEvent::kLetterEnd: return out + '$';
        }
    }
    return out + "...";
}

// A list of numbers can hold zero bytes, at which a string made from a plain literal would end.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// Kind 1: the header says where the letter ends.
std::string kind1(const std::string& body, int limit) {
    // The limit goes in low byte first and counts from the start of the document, header included.
    // Eight bytes of body therefore need 128 + 8.
    std::string h(128, '\0');
    h[0] = '1';
    h[1] = static_cast<char>(0xBE);
    h[14] = static_cast<char>(limit & 0xFF);
    h[15] = static_cast<char>(limit >> 8);
    return h + body;
}
// Kinds 3 and 5: the text starts at the word at byte 4.
std::string wp(const std::string& body, bool five) {
    // The start word is 16, the length of this header, so the body is read from its first byte.
    // Byte 10 alone separates the kinds here: 2 makes kind 5, zero kind 3.
    std::string h(16, '\0');
    h[1] = 'W';
    h[2] = 'P';
    h[4] = 16;
    if (five) h[10] = 2;
    return h + body;
}
// The first two bytes mark the kind. The rest of the 128-byte header stays zero, and the text
// follows it.
std::string kind4(const std::string& body) {
    std::string h(128, '\0');
    h[0] = 0x1D;
    h[1] = 0x7D;
    return h + body;
}

// Literals such as "\xff" "e" are split because a hex escape takes every hex digit that follows
// it, and the letter would become part of the byte.
TEST(LetterDocumentReader, EachFormatsBytesAreReadByItsRules) {
    struct Case {
        const char* what;
        std::string document;
        const char* expected;
    };
    // In the kind 3 row, 0xDE 0x62 carries the length 7: e, f and g are shown and the last four
    // bytes dropped. With length 2 there is nothing beyond those closing bytes, so x and y vanish
    // and reading goes on at b. A length past the document is cut at its end: enclosed text is
    // still shown up to there, while a skipped code ends the letter. The count 0x8000 is negative
    // as a signed 16-bit number.
    const Case cases[] = {
        {"kind 1 ends at the header's count", kind1("Ab\r\nC\x0c" "D\x01", 128 + 8) + "not read", "1:Ab|C/D$"},
        {"kind 1 with a negative count reads nothing", kind1("Ab", 0x8000), "1:$"},
        {"kind 3 codes", wp(bytes({'a', 0x85, 0xC2, 'x', 'y', 0xC2, 13, 'b', 10, 0xD4, 0, 2, 0, 'z', 'z', 'c', 0xD4, 1, 0,
                                   0, 'd', 0xDE, 0x62, 7, 0, 'e', 'f', 'g', 1, 2, 3, 4, 'h', 0, 0}),
                           false),
         "3:a b|/cdefgh$"},
        {"kind 3 enclosed text shorter than its four bytes", wp(bytes({'a', 0xDE, 0x62, 2, 0, 'x', 'y', 'b', 0, 0}), false),
         "3:ab$"},
        {"kind 3 code longer than the document", wp(bytes({'a', 0xD7, 1, 0xFF, 0xFF, 'x', 'y'}), false), "3:a$"},
        {"kind 3 code cut off by the end", wp(bytes({'a', 0x01, 7}), false), "3:a$"},
        {"kind 3 enclosed text past the end", wp(bytes({'a', 0xDE, 0x62, 0xFF, 0x7F, 'x', 'y', 0}), false), "3:axy$"},
        {"kind 5 codes", wp(bytes({'a', 0xCC, 'b', 0xCE, 'c', 0xC7, 0x90, 0xF1, 'q', 0xF1, 'd', 0xD0, 9, 6, 0, 1, 2, 'e',
                                   0xD1, 1, 2, 0, 'f', 0, 0}),
                           true),
         "5:a|b c/d/ef$"},
        {"kind 4 codes", kind4(bytes({'a', 0x8D, 'x', 'b', 13, 10, 'c', 0x1D}) + std::string(36, 'z') + "d\xff" "e" + std::string(1, '\0')),
         "4:a b|c/de$"},
        {"no known header", std::string(200, 'x'), "unknown"},
        {"a kind 1 document shorter than its header", std::string("1\xbe" "abc"), "1:$"},
    };
    for (const Case& c : cases) EXPECT_EQ(events(c.document), c.expected) << c.what;
}

class LetterViewOffice : public ScreenFixture {
protected:
    void SetUp() override { build_office("0"); }
    // SetUp builds the office with kind 0. A test that needs another word processor calls this
    // again, which builds the whole office anew.
    void build_office(const char* kind) {
        const std::string params = std::string("system_parameters: {word_processor_kind: \"") + kind +
                                   "\", documents_dir: DOCS, document_extension: DOC, "
                                   "default_printers: [LASER, DOTMAT, \"\"]}\n";
        // Three YAML documents, parted by "---", are read as one description: the demo office,
        // this fixture's letters and records, and the parameters made above.
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture + "\n---\n" + params;
        build(yaml.c_str());
        RunSettings& rs = run_settings();
        // The settings get a bare pointer into block_, so the vector must not be resized or
        // destroyed while the viewer can use it.
        rs.form_block = block_.data();
        for (char* d : {rs.data_dir, rs.activity_dir, rs.definitions_dir}) std::strcpy(d, "DEMO");
        // Four bytes are copied without a NUL. ANN is also the extension of the work file whose
        // absence the tests check.
        std::memcpy(rs.user_code, "ANN ", 4);
        start_recording_messages();
        // Letter messages go to the recorder with their finished text, so the tests can count them
        // by number.
        set_letter_message_show(
            [](int number, MessageArgs args) { return record_message(number, args, message_text(number, args)); });
    }
    void TearDown() override {
        // The hook is taken out first, so no letter message can reach the recorder after it has
        // stopped.
        set_letter_message_show(nullptr);
        stop_recording_messages();
        ScreenFixture::TearDown();
    }
    // The display lines of the letter's pages, a marker as "<text>".
    std::vector<std::string> page_lines(const char* code, int lines_per_page = 66) {
        // The definition comes from P5 and names the page chain, and the pages themselves come
        // from P6. P5 can be closed once the definition has been read, but P6 must stay open
        // through the conversion.
        LetterDefinition letter{};
        int p5 = 0, p6 = 0;
        EXPECT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeReadOnly), 0);
        EXPECT_EQ(read_letter_definition(p5, code, letter), 0);
        close_file(p5);
        EXPECT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeReadOnly), 0);
        LetterViewFile file;
        EXPECT_TRUE(file.create(view_file_path()));
        convert_letter_pages(file, p6, letter, lines_per_page);
        close_file(p6);
        return lines_of(file);
    }
    static std::vector<std::string> lines_of(const LetterViewFile& file) {
        std::vector<std::string> out;
        // Lines in the view file are numbered from 1, so the count itself is the last valid
        // number.
        for (long n = 1; n <= file.lines(); ++n) {
            // The buffer is zeroed and one byte larger than a line, so even a full line ends with
            // a NUL.
            char line[kViewLineSize + 1] = {};
            EXPECT_TRUE(file.read(n, line));
            // A first byte from 1 to 3 marks a marker line, and its text starts one byte later.
            // Other lines are returned whole.
            out.push_back(line[0] >= 1 && line[0] <= 3 ? "<" + std::string(line + 1) + ">" : std::string(line));
        }
        return out;
    }
    static ActivityRecord letter_activity(const char* note) {
        ActivityRecord a{};
        std::memcpy(a.activity_code, "LTS", 3);
        const std::string_view lines[] = {note};
        // The record's length is the fixed part plus the bytes the packed note takes, not the size
        // of the structure.
        a.length = kActivityFixedLength + static_cast<uint16_t>(pack_note_lines(a, lines, 1));
        return a;
    }
    void view(const char* note, const char* keys) {
        ASSERT_TRUE(keyboard_use_script(keys));
        view_letter(letter_activity(note));
        // Keys left in the script would mean that the viewer closed earlier than the case expects.
        EXPECT_EQ(keyboard_keys_left(), 0) << keys;
    }
    // Counts over everything recorded so far. Several views in one test add up, so the expected
    // counts cover the earlier views as well.
    static int shown(int number) {
        int n = 0;
        for (const ShownMessage& m : recorded_messages()) n += m.number == number;
        return n;
    }

    static const char* const kFixture;
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockSize);
};

// LOOP's one page names itself as the next; LONG's record is shorter than
// the lines in its buffer would be.
const char* const LetterViewOffice::kFixture = R"(
letters:
  - code: CHAIN
    title: "Two pages"
    form: PLAIN
    pages:
      - lines: ["First page, line one", "First page, line two", "[end]", "after the end"]
      - lines: ["Second page with a paragraph that is much longer than one line of the viewer can hold, so it flows on.", "Next line", "[End]"]
  - {code: LOOP, title: "Loops", form: PLAIN, pages: [{lines: ["x"]}]}
  - {code: DOCLTR, title: "A document", form: PLAIN, word_processor: "3", pages: [{lines: ["[end]"]}]}
records:
  - file: P6.DAT
    length: 21
    fields:
      - {at: 2, text: "LLOOP  01", width: 9}
      - {at: 11, u16: 0}
      - {at: 13, u16: 1}
      - {at: 15, text: "Again", width: 5}
  - file: P6.DAT
    length: 30
    length_word: 20
    fields:
      - {at: 2, text: "LLONG  01", width: 9}
      - {at: 15, hex: "4f6e650054776f0054687265650000"}
  - file: P5.DAT
    length: 704
    fields:
      - {at: 2, text: "LLONG  Cut short", width: 37}
      - {at: 39, text: "PLAIN", width: 6}
      - {at: 45, hex: "010048000100010020"}
)";

TEST_F(LetterViewOffice, ThePagesBecomeLinesBetweenTheirMarkers) {
    // A line reading [end] closes its page whether or not its E is a capital, so "after the end"
    // never appears. Lines that fit stay apart, as on page 1. What is left of a wrapped line is
    // carried, and the next line joins it after a blank, as on page 2.
    const std::vector<std::string> lines = page_lines("CHAIN");
    const std::vector<std::string> expected = {
        "<Start of Letter CHAIN>",
        "First page, line one",
        "First page, line two",
        "<End of Page 1>",
        "Second page with a paragraph that is much longer than one line of the viewer",
        "can hold, so it flows on. Next line",
        "<End of Page 2>",
        "<End of Letter CHAIN>",
    };
    EXPECT_EQ(lines, expected);
    // The form's lines per page cut a page short.
    EXPECT_EQ(page_lines("CHAIN", 1)[1], "First page, line one");
    // Index 0 is the start marker and index 1 the one line allowed, so the page's end marker must
    // follow at index 2.
    EXPECT_EQ(page_lines("CHAIN", 1)[2], "<End of Page 1>");
}

TEST_F(LetterViewOffice, ADamagedPageChainEndsItsView) {
    // A chain that comes back on itself stops at the last page number.
    const std::vector<std::string> loop = page_lines("LOOP");
    // Each of the 99 passes gives one text line and one end marker, and the letter's two markers
    // make it 200 lines.
    EXPECT_EQ(loop.size(), 2u + 99u * 2u);
    EXPECT_EQ(loop.back(), "<End of Letter LOOP>");
    // The whole run through the loop shows one message, not one for each page.
    EXPECT_EQ(shown(kMsgPlainText), 1);
    // Only the bytes the record holds are read: "Three" is past its end.
    const std::vector<std::string> cut = page_lines("LONG");
    // The length word says 20. The text starts at byte 15, so five bytes count: "One", its NUL and
    // the T of the second line. The record's remaining bytes are stored but must not be read.
    const std::vector<std::string> expected = {"<Start of Letter LONG>", "One", "T", "<End of Page 1>", "<End of Letter LONG>"};
    EXPECT_EQ(cut, expected);
}

TEST_F(LetterViewOffice, ADocumentsLongParagraphFlowsAndItsCarriedTextJoinsTheNextLine) {
    const std::string A(70, 'A'), B(7, 'B'), C(50, 'C'), D(20, 'D');
    // B and C form one word of 57 characters, which cannot follow the 70 of A. Adding a blank and
    // D would make 78, also too long, so D is carried and "next" joins it without a blank. The
    // limit of 1000 lies beyond the document, so the document's own end closes the letter.
    const std::string document = kind1(A + " " + B + C + " " + D + "\r\nnext\r\n", 1000);
    DocumentFormat f;
    ASSERT_TRUE(recognise_document(document, &f));
    DocumentConversion conversion(document, f, "DOCLTR");
    LetterViewFile file;
    ASSERT_TRUE(file.create(view_file_path()));
    // Asking for two lines stops the conversion early. The second call must go on from there in
    // the same file: starting over would repeat the start marker and the first lines.
    conversion.convert_to(file, 2);
    EXPECT_FALSE(conversion.complete());
    conversion.convert_to(file, 100);
    EXPECT_TRUE(conversion.complete());
    const std::vector<std::string> expected = {"<Start of Letter DOCLTR>", A, B + C, D + "next",
                                               "<End of Letter DOCLTR>"};
    EXPECT_EQ(lines_of(file), expected);
}

TEST_F(LetterViewOffice, AltVShowsTheLetterAndLeavesNothingBehind) {
    // PgDn on a letter shown to its end does nothing; Up and Down scroll.
    view("Sent letter: CHAIN  Two pages", "PgDn Down Up PgUp Esc");
    // A view that succeeds shows no message, not even when PgDn finds nothing further.
    EXPECT_TRUE(recorded_messages().empty());
    EXPECT_FALSE(std::filesystem::exists("DEMO/VIEW-LTR.ANN"));
    // Notes that name no letter: nothing at all; an unknown letter: 260.
    view("Catalogue sent.", "");
    view("LETTER: NOSUCH", "");
    // The count covers all three views, so the note that names no letter did not show 260 either.
    EXPECT_EQ(shown(260), 1);
}

TEST_F(LetterViewOffice, ADocumentThatCannotBeViewedIsRefused) {
    // This replaces the office that SetUp built, so it must come before DOCLTR is given a
    // document.
    build_office("2");   // viewed as kind 3
    std::filesystem::create_directories("DOCS");
    // Reads the whole definition, changes the document path and writes it back, so the other
    // fields stay as they were. A failed ASSERT leaves just the lambda, and the test itself goes
    // on.
    const auto point_at = [](const char* path) {
        int p5 = 0;
        ASSERT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeNormal), 0);
        LetterDefinition l{};
        ASSERT_EQ(read_letter_definition(p5, "DOCLTR", l), 0);
        std::snprintf(l.document, sizeof l.document, "%s", path);
        // The record's key is the letter L followed by the code.
        ASSERT_EQ(write_record(p5, "LDOCLTR", &l), 0);
        close_file(p5);
    };
    point_at("DOCS\\NONE.DOC");
    view("LETTER: DOCLTR", "");
    EXPECT_EQ(shown(650), 1);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the viewer opens it. Its 300 x's match no known header, which gives 652, where a file
    // that is absent gives 650.
    std::ofstream("DOCS/ODD.DOC") << std::string(300, 'x');
    point_at("DOCS\\ODD.DOC");
    view("LETTER: DOCLTR", "");
    EXPECT_EQ(shown(652), 1);
    // Binary mode keeps the line feed a single byte on every platform, and the header's bytes as
    // they are.
    std::ofstream("DOCS/GOOD.DOC", std::ios::binary) << wp("Viewed text\n", false);
    point_at("DOCS\\GOOD.DOC");
    view("LETTER: DOCLTR", "PgDn F10");
    // The two messages are the refusals above. The document that can be viewed adds none.
    EXPECT_EQ(recorded_messages().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists("DEMO/VIEW-LTR.ANN"));
}

}  // namespace
