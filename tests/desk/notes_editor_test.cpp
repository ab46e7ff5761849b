// The notes editor: paragraph reflow, line insert, centring and the last
// line's window as operations on the 60 note lines, and the keys that
// type, wrap, split and leave the notes, driven through a key script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/activities/notes_editor.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "tests/desk/activity_fixture.h"

namespace {

// Note lines from texts (the rest blank), and back as trimmed texts up to
// the last line with text.
struct Notes {
    NoteLines lines;
    explicit Notes(const std::vector<std::string>& text = {}) {
        for (auto& line : lines) {
            std::memset(line, ' ', kNoteLineWidth);
            line[kNoteLineWidth] = '\0';
        }
        for (size_t n = 0; n < text.size(); ++n) std::memcpy(lines[n], text[n].data(), text[n].size());
    }
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            std::string s(line, kNoteLineWidth);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out.push_back(s);
        }
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
};

TEST(NotesParagraph, AReflowJoinsTheParagraphAndPlacesSentenceEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int line;
        std::vector<std::string> after;
    };
    const std::string sentence = std::string(38, 'x') + ". " + std::string(38, 'Y');   // 78 characters
    const Case cases[] = {
        {"short lines join", {"one two", "three four", "five"}, 1, {"one two three four five"}},
        {"a period before a capital gets two blanks, before lower case one",
         {"Paid in full.", "Next order in May.", "e.g. two", "cases"}, 0,
         {"Paid in full.  Next order in May.  e.g. two cases"}},
        {"! and ? always get two", {"Great!", "really?", "yes"}, 0, {"Great!  really?  yes"}},
        {"the indentation of the first line stays", {"    Indented start", "and more"}, 0, {"    Indented start and more"}},
        {"a blank line does nothing", {"one", "", "two"}, 1, {"one", "", "two"}},
        {"a shrinking paragraph pulls the next one up, one blank line between",
         {"alpha", "beta", "gamma", "", "next paragraph"}, 2, {"alpha beta gamma", "", "next paragraph"}},
        {"a paragraph that grows (a sentence's second blank) pushes the next one down",
         {sentence, "", "next"}, 0, {std::string(38, 'x') + ".", std::string(38, 'Y'), "", "next"}},
    };
    for (const Case& c : cases) {
        Notes n(c.before);
        format_paragraph(n.lines, c.line);
        EXPECT_EQ(n.text(), c.after) << c.name;
    }
}

TEST(NotesParagraph, AReflowOutOfLinesDropsTheRestAndInsertsStopAtTheLastLine) {
    // The paragraph of lines 57 to 59 grows by a sentence's second blank:
    // its last word finds no line left and is dropped.
    Notes full;
    const std::string first = std::string(38, 'a') + ". " + std::string(38, 'B');
    std::memcpy(full.lines[57], first.data(), first.size());
    std::memset(full.lines[58], 'c', 70);
    std::memset(full.lines[59], 'd', 70);
    format_paragraph(full.lines, 58);
    const std::vector<std::string> text = full.text();
    ASSERT_EQ(text.size(), 60u);
    EXPECT_EQ(text[57], std::string(38, 'a') + ".");
    EXPECT_EQ(text[58], std::string(38, 'B'));
    EXPECT_EQ(text[59], std::string(70, 'c'));

    Notes n({"a", "b"});
    EXPECT_TRUE(insert_notes_line(n.lines, 0));
    EXPECT_EQ(n.text(), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_FALSE(insert_notes_line(n.lines, 59));
    EXPECT_FALSE(insert_notes_line(n.lines, 60));

    Notes centred({"  to the middle "});
    centre_notes_line(centred.lines, 0);
    EXPECT_EQ(centred.text(), std::vector<std::string>{std::string(32, ' ') + "to the middle"});
}

TEST(NotesParagraph, TheLastLineWithTextComesIntoTheWindow) {
    struct Case {
        int last;   // -1: none
        int top;
        int row;
    };
    const Case cases[] = {{-1, 0, 0}, {3, 0, 3}, {7, 0, 7}, {20, 13, 7}, {55, 48, 7}, {58, 49, 9}, {59, 49, 10}};
    for (const Case& c : cases) {
        Notes n;
        if (c.last >= 0) n.lines[c.last][0] = 'x';
        int top = -1, row = -1;
        last_notes_line_place(n.lines, &top, &row);
        EXPECT_EQ(top, c.top) << c.last;
        EXPECT_EQ(row, c.row) << c.last;
    }
}

// The keys, on the activity screen's window (rows 10 to 20).
class NotesKeys : public ActivityFixture {
protected:
    void SetUp() override {
        ActivityFixture::SetUp();
        reset_notes_window();
    }
    // Runs the editor from note line `from` with the key script; the key
    // it left with and where the screen goes on.
    uint16_t edit(Notes& n, int from, const std::string& keys, int* field) {
        EXPECT_TRUE(keyboard_use_script(keys));
        *field = kFirstNoteField + from;
        const uint16_t key = edit_notes(n.lines, field, handles_, contact_);
        EXPECT_EQ(keyboard_keys_left(), 0) << keys;
        return key;
    }
};

TEST_F(NotesKeys, TypingPastTheLastColumnCarriesTheWordToABlankNextLine) {
    // Column 75 after "bcde": "fgh" reaches column 77.
    std::string to_75;
    for (int i = 0; i < 14; ++i) to_75 += "Tab ";
    to_75 += "Right Right Right Right Right ";
    const std::string start(70, 'a');
    // With a blank next line the word being typed goes on there.
    Notes n({start + " bcde"});
    int field = 0;
    edit(n, 0, to_75 + "\"fghij\" Esc", &field);
    EXPECT_EQ(n.text(), (std::vector<std::string>{start, "bcdefghij"}));
    EXPECT_EQ(field, kFirstNoteField + 1);
    // With text on the next line the character stays in column 77 and the
    // cursor goes on at the start of the next line.
    Notes full({start + " bcde", "next line"});
    edit(full, 0, to_75 + "\"fghX\" Esc", &field);
    EXPECT_EQ(full.text(), (std::vector<std::string>{start + " bcdefgh", "Xext line"}));
    EXPECT_EQ(field, kFirstNoteField + 1);
}

TEST_F(NotesKeys, SplitTabsAndTheWaysOut) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int from;
        std::string keys;
        uint16_t key;
        int field;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"Alt-S at column 0 moves the line down", {"first", "second"}, 1, "Alt-S Esc", keys::kEsc,
         kFirstNoteField + 1, {"first", "", "second"}},
        {"Alt-S in the middle", {"left right"}, 0, "Tab Alt-S Esc", keys::kEsc, kFirstNoteField,
         {"left", "right"}},
        {"Shift-Tab at column 3 goes to column 0", {"abcdef"}, 0, "Right Right Right Shift-Tab \"X\" Esc",
         keys::kEsc, kFirstNoteField, {"Xbcdef"}},
        {"Shift-Tab at column 0: column 73 above", {"a", "b"}, 1, "Shift-Tab \"Z\" Esc", keys::kEsc,
         kFirstNoteField, {"a" + std::string(72, ' ') + "Z", "b"}},
        {"F2 deletes the line", {"one", "two", "three"}, 1, "F2 F10", keys::kF10, kFirstNoteField + 1,
         {"one", "three"}},
        {"F3 fills the line", {"ab"}, 0, "Right F3 \"-\" Alt-F2", keys::kAltF2, kFirstNoteField,
         {"a" + std::string(77, '-')}},
        {"Home goes back to the activity code", {"x"}, 0, "Home", keys::kHome, 6, {"x"}},
        {"Up on line 0 goes to completed by", {"x"}, 0, "Up", keys::kUp, 12, {"x"}},
        {"Down on line 59 goes to the activity code", {}, 59, "Down", keys::kDown, 6, {}},
        {"Backspace at the start of line 0 leaves upwards", {"x"}, 0, "Backspace", keys::kBackspace, 12, {"x"}},
    };
    for (const Case& c : cases) {
        Notes n(c.before);
        int field = 0;
        EXPECT_EQ(edit(n, c.from, c.keys, &field), c.key) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(n.text(), c.after) << c.name;
    }
}

}  // namespace
