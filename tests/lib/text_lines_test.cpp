// The multi-line editors' shared core: line edits on lines with and
// without a terminator after their width, the word wrap's carry, the
// paragraph bounds and Backspace across a line start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/edit/text_lines.h"

namespace {

// Lines of `width` characters, `stride` bytes apart (a NUL after each
// when stride is wider).
struct Block {
    int width;
    int stride;
    std::vector<char> bytes;
    Block(std::vector<std::string> lines, int w, int s) : width(w), stride(s), bytes(lines.size() * s, '#') {
        for (size_t k = 0; k < lines.size(); ++k) {
            lines[k].resize(static_cast<size_t>(w), ' ');
            std::memcpy(bytes.data() + k * s, lines[k].data(), static_cast<size_t>(w));
            if (s > w) bytes[k * s + w] = '\0';
        }
    }
    TextLines lines() { return {bytes.data(), static_cast<int>(bytes.size()) / stride, width, stride}; }
    std::string line(int k) const { return std::string(bytes.data() + k * stride, static_cast<size_t>(width)); }
    bool terminated(int k) const { return stride == width || bytes[k * stride + width] == '\0'; }
};

TEST(TextLines, LineEditsKeepEveryLineTerminated) {
    for (const int stride : {6, 7}) {
        Block b({"ab", "cd", "ef"}, 6, stride);
        const TextLines t = b.lines();
        EXPECT_TRUE(t.insert_line(1)) << stride;
        EXPECT_EQ(b.line(0), "ab    ");
        EXPECT_EQ(b.line(1), "      ");
        EXPECT_EQ(b.line(2), "cd    ");   // "ef" fell off the end
        EXPECT_FALSE(t.insert_line(2));    // the last line: nothing to push down into
        EXPECT_FALSE(t.insert_line(-1));
        t.delete_line(0);
        EXPECT_EQ(b.line(0), "      ");
        EXPECT_EQ(b.line(1), "cd    ");
        EXPECT_EQ(b.line(2), "      ");
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(b.terminated(k)) << stride << " line " << k;
    }
}

TEST(TextLines, CharactersInAndOutOfALine) {
    Block b({"abcdef"}, 6, 7);
    const TextLines t = b.lines();
    t.delete_char(0, 1);
    EXPECT_EQ(b.line(0), "acdef ");
    t.insert_blank(0, 0);
    EXPECT_EQ(b.line(0), " acdef");
    t.insert_blank(0, 5);   // the last place: nothing moves, it becomes blank
    EXPECT_EQ(b.line(0), " acde ");
    EXPECT_TRUE(b.terminated(0));
}

TEST(TextLines, WordWrapCarriesOnlyIntoABlankLine) {
    struct Case { std::vector<std::string> lines; int line; int result; const char* first; const char* second; };
    const Case cases[] = {
        {{"ab cde ", ""}, 0, 3, "ab     ", "cde    "},   // the word before the last column moves
        {{"abcdef ", ""}, 0, 5, "a      ", "bcdef  "},   // never the line's first place
        {{"abcde  ", ""}, 0, 0, "abcde  ", "       "},   // a blank before the last column: nothing
        {{"ab cde ", "x"}, 0, -1, "ab cde ", "x      "},  // the next line holds text
        {{"", "ab cde "}, 1, -1, "       ", "ab cde "},   // the last line
    };
    for (const Case& c : cases) {
        Block b(c.lines, 7, 7);
        EXPECT_EQ(b.lines().carry_word_down(c.line), c.result) << c.first;
        EXPECT_EQ(b.line(0), c.first);
        EXPECT_EQ(b.line(1), c.second);
    }
}

TEST(TextLines, ParagraphAndBackspace) {
    Block b({"", "one", "two", "", "three"}, 5, 6);
    const TextLines t = b.lines();
    int first = -1, last = -1;
    t.paragraph_of(2, &first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    t.paragraph_of(4, &first, &last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 4);

    int k = 2, at = 0;   // from a line's start to the end of the line above
    EXPECT_TRUE(t.rub_out(&k, &at));
    EXPECT_EQ(k, 1);
    EXPECT_EQ(at, 4);
    at = 3;
    EXPECT_TRUE(t.rub_out(&k, &at));
    EXPECT_EQ(b.line(1), "on   ");
    k = 0, at = 0;
    EXPECT_FALSE(t.rub_out(&k, &at));   // the first place: the caller leaves upwards
    EXPECT_EQ(k, 0);
}

}  // namespace
