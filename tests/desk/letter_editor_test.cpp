// The letter editor: its text rules on a small page (field references
// left out of the width, the typing wrap, centring, the reflow with its
// double blanks and its refusal to push text off the page), and the
// editor run from the letters screen on the demo office: a new letter
// typed with a wrap and a field reference, pages added and deleted in the
// chain, and Esc leaving the page as stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/letters/letter_editor_text.h"
#include "desk/letters/letter_pages.h"
#include "desk/letters/letters_screen.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "tests/desk/demo_desk_fixture.h"

namespace {

// A page of short lines for the text rules.
struct Page {
    explicit Page(std::vector<std::string> text, int width = 40) : bytes(text.size() * 41, ' ') {
        t = TextLines{bytes.data(), static_cast<int>(text.size()), width, 41};
        for (size_t k = 0; k < text.size(); ++k) {
            std::memcpy(t.line(static_cast<int>(k)), text[k].data(), text[k].size());
            t.line(static_cast<int>(k))[40] = '\0';
        }
    }
    std::string line(int k) const {
        std::string s(t.line(k), 40);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<char> bytes;
    TextLines t;
};

TEST(LetterEditorText, FieldReferencesAreNotCountedAgainstTheWidth) {
    struct Case {
        const char* line;
        int width, expected;
    };
    const Case cases[] = {
        {"Dear [36]:", 66, 70},
        {"[43.1] and [43.3]", 66, 78},
        {"plain text", 66, 66},
        {"an open [4", 66, 132},
    };
    for (const Case& c : cases) {
        std::string line(c.line);
        line.resize(132, ' ');
        EXPECT_EQ(effective_length(line.c_str(), 132, c.width), c.expected) << c.line;
    }
}

TEST(LetterEditorText, TypingAtTheEndCarriesTheWordDown) {
    Page p({"one two three", ""});
    int k = 0, c = 13;
    ASSERT_TRUE(wrap_for_typing(p.t, &k, &c, 14, 'x'));
    EXPECT_EQ(p.line(0), "one two");
    EXPECT_EQ(p.line(1), "three");
    EXPECT_EQ(k, 1);
    EXPECT_EQ(c, 5);
    // Nothing moves for a blank, or onto a line that holds text.
    Page q({"one two three", "held"});
    k = 0, c = 13;
    EXPECT_FALSE(wrap_for_typing(q.t, &k, &c, 14, 'x'));
    EXPECT_FALSE(wrap_for_typing(p.t, &k, &c, 14, ' '));
}

TEST(LetterEditorText, CentringAndReflow) {
    Page centred({"   Price list  ", ""});
    centre_line(centred.t, 0, 20);
    EXPECT_EQ(centred.line(0), "     Price list");

    // Two blanks after a full stop before a capital, one before a small
    // letter; the indent stays; a reference with a blank is one word.
    Page p({"  Our prices hold. They", "end soon. and then", "[43 .1] calls.", "", "Next"});
    ASSERT_TRUE(reflow_paragraph(p.t, 1, 30));
    EXPECT_EQ(p.line(0), "  Our prices hold.  They end");
    EXPECT_EQ(p.line(1), "soon. and then [43 .1] calls.");
    EXPECT_EQ(p.line(2), "");
    EXPECT_EQ(p.line(3), "Next");

    // Growing past the page's end would push text off: nothing changes.
    Page full({"aaaa bbbb cccc dddd eeee", "last"});
    EXPECT_FALSE(reflow_paragraph(full.t, 0, 10));
    EXPECT_EQ(full.line(0), "aaaa bbbb cccc dddd eeee");
    EXPECT_EQ(full.line(1), "last");
}

class LetterEditorRun : public DemoDeskFixture {
protected:
    void SetUp() override {
        DemoDeskFixture::SetUp();
        ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&p3_, "DEMO\\P3.DAT", kModeReadOnly), 0);
    }
    void run(const std::string& keys) {
        ASSERT_TRUE(keyboard_use_script(keys.c_str()));
        run_letters_screen(contact_, p3_, control_, 0);
    }
    struct Stored {
        std::vector<std::string> lines;
        int previous = -1, next = -1;
    };
    Stored page(const char* code, int n) {
        int p6 = 0;
        EXPECT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeReadOnly), 0);
        std::vector<char> buffer(66 * kPageLineStride);
        PageLinks links;
        Stored s;
        if (load_page_lines(p6, letter_key(code).c_str(), n, buffer.data(), 66, links) == 0) {
            s.previous = links.previous;
            s.next = links.next;
            for (int k = 0; k < 66; ++k) {
                std::string l(&buffer[static_cast<size_t>(k) * kPageLineStride], kPageLineChars);
                while (!l.empty() && l.back() == ' ') l.pop_back();
                s.lines.push_back(l);
            }
        }
        close_file(p6);
        return s;
    }
    LetterDefinition letter(const char* code) {
        int p5 = 0;
        EXPECT_EQ(open_file(&p5, "DEMO\\P5.DAT", kModeReadOnly), 0);
        LetterDefinition l{};
        EXPECT_EQ(read_letter_definition(p5, code, l), 0);
        close_file(p5);
        return l;
    }
    int control_ = 0, p3_ = 0;
    ContactRecord contact_{};
};

TEST_F(LetterEditorRun, ANewLetterIsTypedWithAWrapAndAFieldReference) {
    // A new letter starts from the standard page; line 11 is typed on, past
    // the width of 66 (margins 8 and 73), and a field reference is picked.
    std::string keys = "\"NOTE01\" \"Quote\" F3";
    for (int n = 0; n < 10; ++n) keys += " Down";
    keys += " \"" + std::string(60, 'a') + " bbbbbbbbbb\" Down Home";
    for (int n = 0; n < 12; ++n) keys += " Down";
    // The picker stops its list at each key waiting; a letter then chooses.
    keys += " F7 \"xxx\" \"a\" F10 Esc Esc";
    run(keys);
    const Stored s = page("NOTE01", 1);
    ASSERT_EQ(s.lines.size(), 66u);
    EXPECT_EQ(s.lines[0], "[1]");
    EXPECT_EQ(s.lines[8], "Dear [36]:");
    EXPECT_EQ(s.lines[10], std::string(60, 'a'));
    EXPECT_EQ(s.lines[11], "bbbbbbbbbb");
    EXPECT_EQ(s.lines[12], "[1]rs sincerely,");   // written over the line
    EXPECT_EQ(s.previous, 0);
    EXPECT_EQ(s.next, 0);
    const LetterDefinition l = letter("NOTE01");
    EXPECT_EQ(+l.first_page, 1);
    EXPECT_EQ(+l.last_page, 1);
}

TEST_F(LetterEditorRun, PagesAreAddedInsertedAndDeletedInTheChain) {
    // INTRO1 has pages 1 and 2: a page added at the end is 3, a page
    // inserted before it is 4; then 3 is deleted.
    run("\"INTRO1\" F3 Alt-P \"a\" \"Third\" Alt-P \"i\" \"Fourth\" F9 Alt-P \"d\" F10 Esc Esc");
    const Stored p2 = page("INTRO1", 2), p3 = page("INTRO1", 3), p4 = page("INTRO1", 4);
    EXPECT_TRUE(p3.lines.empty());
    EXPECT_EQ(p2.next, 4);
    EXPECT_EQ(p4.previous, 2);
    EXPECT_EQ(p4.next, 0);
    EXPECT_EQ(p4.lines[0], "Fourth");
    const LetterDefinition l = letter("INTRO1");
    EXPECT_EQ(+l.first_page, 1);
    EXPECT_EQ(+l.last_page, 4);

    // Esc, answered Y, leaves the page as it was stored.
    run("\"INTRO1\" F3 \"Changed\" Esc \"y\" Esc Esc");
    EXPECT_EQ(page("INTRO1", 1).lines[0], "[1]");
}

TEST_F(LetterEditorRun, AChainThatLoopsIsNotFollowedPastTheLetterLimit) {
    // Page 1 and page 2 name each other as their next page.
    int p6 = 0;
    ASSERT_EQ(open_file(&p6, "DEMO\\P6.DAT", kModeNormal), 0);
    std::vector<char> lines(66 * kPageLineStride, ' ');
    const KeyText key = letter_key("INTRO1");
    ASSERT_EQ(store_page_lines(p6, key.c_str(), 1, lines.data(), 66, PageLinks{2, 2}), 0);
    ASSERT_EQ(store_page_lines(p6, key.c_str(), 2, lines.data(), 66, PageLinks{1, 1}), 0);
    close_file(p6);
    std::string keys = "\"INTRO1\" F3";
    for (int n = 0; n < 99; ++n) keys += " F9";
    keys += " Break \"x\" F10 Esc Esc";
    run(keys);
    ASSERT_FALSE(seen_screens().empty());
    EXPECT_NE(seen_screens()[0][22].find("The pages of this letter run past 99"), std::string::npos);
}

}  // namespace
