// The letter editor's text rules over the shared line core: lengths that
// leave field references out of the width, the typing wrap, centring and
// the paragraph reflow (built aside and written back only when it fits).
#include "desk/letters/letter_editor_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Text rules for pages of fixed, blank-padded lines that the caller owns; nothing is remembered
// between calls. Centring and reflow take lines out through trimmed_line as plain strings and put
// them back through put_line, which pads and cuts to the stored width, while the typing wrap moves
// bytes in place. effective_length sets the limit for both the typing wrap and the reflow, so a
// line with references may run past the letter's width in either. Reflow splits the paragraph with
// words_of, builds the new lines in a vector, and changes the page only once it knows they fit.
bool is_gap(char c) { return c == ' ' || c == '\0'; }

std::string trimmed_line(const TextLines& t, int k) {
    std::string s(t.line(k), static_cast<size_t>(t.width));
    for (char& c : s)
        if (c == '\0') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void put_line(const TextLines& t, int k, const std::string& text) {
    char* p = t.line(k);
    std::memset(p, ' ', static_cast<size_t>(t.width));
    std::memcpy(p, text.data(), std::min(text.size(), static_cast<size_t>(t.width)));
}

struct Word {
    std::string text;
    bool two_blanks_after = false;
};

// The words of the text: blanks separate them, a bracketed reference is
// one word, and a word too long for any line is cut into line-long pieces
// (nothing is dropped).
std::vector<Word> words_of(const std::string& text, size_t longest) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < text.size()) {
        if (is_gap(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        bool open = false;
        // Blanks inside an open '[' do not end the word, so [FIRST NAME] stays whole. A '[' that
        // is not closed takes the rest of the text into the same word.
        while (j < text.size() && (open || !is_gap(text[j]))) {
            if (text[j] == '[') open = true;
            else if (text[j] == ']') open = false;
            ++j;
        }
        Word w{text.substr(i, j - i)};
        const char last = w.text.back();
        const bool capital_next = (j + 1 < text.size() && std::isupper(static_cast<unsigned char>(text[j + 1]))) ||
                                  (j < text.size() && std::isupper(static_cast<unsigned char>(text[j])));
        // With single blanks between words, "end. The" gets two blanks and "approx. ten" one; '!'
        // and '?' get two whatever follows.
        w.two_blanks_after = last == '!' || last == '?' || (last == '.' && capital_next);
        // `longest` must be at least 1, or the word would not shrink. With 132, a word of 300
        // characters becomes pieces of 132, 132 and 36, and just the last one carries
        // two_blanks_after.
        while (w.text.size() > longest) {
            words.push_back(Word{w.text.substr(0, longest)});
            w.text.erase(0, longest);
        }
        words.push_back(w);
        i = j;
    }
    return words;
}

}  // namespace

// With width 60, "Dear [NAME]," gives 66, the six characters of the reference being added to the
// limit. An unclosed '[' gives `chars`, so a reference can be typed up to the end of the line.
int effective_length(const char* line, int chars, int width) {
    int inside = 0;
    bool open = false;
    for (int i = 0; i < chars && line[i] != '\0'; ++i) {
        if (line[i] == '[') open = true;
        if (open) ++inside;
        if (line[i] == ']') open = false;
    }
    return open ? chars : width + inside;
}

bool wrap_for_typing(const TextLines& t, int* k, int* c, int width, char typed) {
    if (typed == ' ' || *k + 1 >= t.lines) return false;
    const char* next = t.line(*k + 1);
    if (!std::all_of(next, next + effective_length(next, t.width, width), is_gap)) return false;
    char* here = t.line(*k);
    // The cursor stands just after a blank, so there is no word to carry and only the cursor goes
    // down.
    if (*c >= 1 && is_gap(here[*c - 1])) {
        ++*k;
        *c = 0;
        return true;
    }
    int blank = *c - 1;
    while (blank >= 1 && !is_gap(here[blank])) --blank;
    const int from = blank >= 1 ? blank + 1 : 1;
    // For "write the lett" with the cursor at 14, the blank is at 9 and `from` is 10, so four
    // characters go down and the cursor lands at column 4 behind them.
    const int count = *c - from;
    if (count <= 0) return false;
    char* below = t.line(*k + 1);
    std::memcpy(below, here + from, static_cast<size_t>(count));
    std::memset(here + from, ' ', static_cast<size_t>(count));
    ++*k;
    *c = count;
    return true;
}

void centre_line(const TextLines& t, int k, int width) {
    std::string s = trimmed_line(t, k);
    const size_t lead = s.find_first_not_of(' ');
    if (lead == std::string::npos) return;
    // Old leading blanks go first, so centring a line again does not shift it. Twenty characters
    // in a width of 60 start at column 20; a reference counts here with its full length.
    s.erase(0, lead);
    const int column = static_cast<int>(s.size()) < width ? (width - static_cast<int>(s.size())) / 2 : 0;
    put_line(t, k, std::string(static_cast<size_t>(column), ' ') + s);
}

bool reflow_paragraph(const TextLines& t, int k, int width) {
    if (t.blank(k)) return true;
    int first = 0, last = 0;
    t.paragraph_of(k, &first, &last);
    const std::string head = trimmed_line(t, first);
    const std::string indent = head.substr(0, head.find_first_not_of(' '));
    std::string text;
    for (int n = first; n <= last; ++n) text += trimmed_line(t, n) + " ";
    // Leaves room for the indent, so even the longest piece fits behind it on the first line.
    const size_t longest = static_cast<size_t>(t.width) - indent.size();

    std::vector<std::string> out{indent};
    bool has_word = false, two_blanks = false;
    for (const Word& w : words_of(text, longest)) {
        std::string& line = out.back();
        const size_t gap = has_word ? (two_blanks ? 2 : 1) : 0;
        // Measured before the word joins: a reference is placed at its full length and widens the
        // limit only for the words after it. The second test below keeps the line within its
        // stored width.
        const int room = effective_length(line.c_str(), static_cast<int>(line.size()), width);
        if (has_word && (room < static_cast<int>(w.text.size() + line.size() + 1) ||
                         line.size() + gap + w.text.size() > static_cast<size_t>(t.width))) {
            out.push_back(w.text);
        } else {
            line += std::string(gap, ' ') + w.text;
        }
        has_word = true;
        two_blanks = w.two_blanks_after;
    }
    const int old_lines = last - first + 1;
    const int new_lines = static_cast<int>(out.size());
    // Growing takes blank lines from the page's end; text is never pushed off.
    if (new_lines > old_lines) {
        for (int n = t.lines - (new_lines - old_lines); n < t.lines; ++n)
            if (n <= last || !t.blank(n)) return false;
        for (int n = old_lines; n < new_lines; ++n) t.insert_line(first + n);
    }
    for (int n = 0; n < new_lines; ++n) put_line(t, first + n, out[static_cast<size_t>(n)]);
    // The index stays the same because each deletion brings the next leftover line up to it.
    for (int n = new_lines; n < old_lines; ++n) t.delete_line(first + new_lines);
    return true;
}
