// The built-in letter formatter: prints a letter stored as pages of text
// for one contact through the report output, filling in its references,
// sending the printer strings of its control words, wrapping and
// justifying paragraphs to the margins and ending pages at the form's
// length. Owns the output line, the carried text and the page loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "letters/control_words.h"
#include "letters/letter_fields.h"
#include "letters/letter_records.h"
#include "lib/messages/message_numbers.h"

constexpr size_t kOutputLineSize = 310;
// The widest line the margins may give: one column less than the output
// line, which also takes a reference's text and the control words past it
// before the line wraps.
constexpr int kLongestLetterLine = static_cast<int>(kOutputLineSize) - 1;

constexpr int kStringMarginStart = 2;
constexpr int kStringLeftMargin = 3;
constexpr int kStringRightMargin = 4;
constexpr int kStringLetterStart = 6;

// What a letter prints with: margins, its first page and key, the form.
struct LetterLayout {
    int left_margin = 8;
    int right_margin = 73;
    int first_page = 0;
    char key[kLetterKeyLength] = {};
    int lines_per_page = 66;
    bool sheet_feed = false;          // the form's sheets are fed by hand
    ReferenceSyntax syntax = ReferenceSyntax::kLetter;
    // The desk's print: a key pressed while printing stops the letter
    // whatever answers the question (a step stops only on Esc).
    bool any_key_stops = false;
};

// Whether the margins give a line the formatter can print whole: the left
// margin 0 or more and not beyond the right, at most kLongestLetterLine
// columns. A note says why not.
bool letter_margins_usable(const char* code, int left_margin, int right_margin);

// Sends string 2; when string 3 is not empty, left-margin blanks, string 3,
// (right - left) blanks and string 4.
void set_letter_margins(int left_margin, int right_margin);

// What print_letter_pages ends with besides 0: the letter stopped by the
// user (Esc at a key or a sheet question), or stopped because its text
// cannot print (a missing page, a chain that loops, a broken reference).
constexpr int kLetterStopped = 27;
constexpr int kLetterBroken = 28;

// Prints one letter from its first page along the page chain. `page` is
// the caller's read buffer, `table` the contact's field table (field 2 is
// bound here to the page counter). 0, kLetterStopped or kLetterBroken.
int print_letter_pages(LetterPage& page, int page_file, FieldRef* table, FieldDictionary& dictionary,
                       const LetterLayout& layout, ControlWordState& state);

// Prints one page of text (NUL-ended lines, `size` bytes at most). 0 when
// the page is done, 1 when printing must stop.
int format_letter_page(const char* text, size_t size, const FieldDictionary& dictionary, const LetterLayout& layout,
                       ControlWordState& state, const FieldRef* table);
