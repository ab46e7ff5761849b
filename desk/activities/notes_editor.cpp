// The notes editor: the window over the 60 note lines, its key table, the
// cursor kept inside the window and the notes, and the line operations
// (split, centre and paragraph reflow); the line and character edits and
// the word wrap are the multi-line editors' shared core (text_lines.h).
#include "desk/activities/notes_editor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "desk/phone/phone_dialler.h"
#include "lib/edit/line_editor.h"
#include "lib/edit/text_lines.h"
#include "lib/keyboard/key_table.h"
#include "lib/forms/saved_keys.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

using namespace keys;

namespace {

constexpr int kWindowRows = 11;
constexpr int kWindowTop = 10;        // screen row of window row 0
constexpr int kHighestTop = kNoteLines - kWindowRows;   // 49
constexpr int kLastColumn = static_cast<int>(kNoteLineWidth) - 1;   // 77
constexpr int kTabStop = 5;
constexpr int kBackToFields = 6;      // the activity code
constexpr int kAboveNotes = 12;       // "completed by"
constexpr int kPhoneField = 4;
constexpr char kNotesHelp[] = "FL-033";
// The keys whose keystroke macros step aside while the editor runs.
constexpr uint16_t kEditorKeys[] = {kAltT, kAltS, kAltJ, kAltL, kAltC, kAltF2};
constexpr char kWordMark = '\x01';   // an indentation blank travelling with the first word

// The window top when the editor last ended. A visit that starts with the same top does not
// redraw, so the screen must still show those lines when run begins.
int g_last_top = 0;

// Describes the caller's notes in place, without a copy: edits through the result change the notes
// themselves. The stride is one more than the width, to step over each line's zero.
TextLines note_lines(NoteLines& notes) {
    return TextLines{.text = notes[0],
                     .lines = kNoteLines,
                     .width = static_cast<int>(kNoteLineWidth),
                     .stride = static_cast<int>(kNoteLineSize)};
}

bool line_blank(const char* line) { return field_is_blank(line, kNoteLineWidth); }

void blank_line(char* line) {
    std::memset(line, ' ', kNoteLineWidth);
    line[kNoteLineWidth] = '\0';
}

// The line as shown: terminator set, zero bytes and other control
// characters as blanks.
void settle_line(char* line) {
    line[kNoteLineWidth] = '\0';
    for (size_t i = 0; i < kNoteLineWidth; ++i)
        if (static_cast<unsigned char>(line[i]) < ' ') line[i] = ' ';
}

void delete_line(NoteLines& notes, int k) { note_lines(notes).delete_line(k); }

bool printable(uint16_t key) { return key >= ' ' && key <= '~'; }

// One editing visit: the window top, the cursor's row and column, and
// the field the activity screen goes on at once a key leaves.
struct NotesEditor {
    NotesEditor(NoteLines& notes, DeskHandles& handles, ContactRecord& contact)
        : notes_(notes), lines_(note_lines(notes)), handles_(handles), contact_(contact) {}

    uint16_t run(int* current_field);

    int line() const { return top_ + row_; }
    void draw_window();
    void draw_line(int k);
    // false (with the field to go on at) when the cursor left the notes.
    bool settle(int* leave_to);
    void type(uint16_t ch);
    void wrap_word();
    bool check(uint32_t, uint16_t) { return true; }
    // Key actions end the visit through this: the field goes into leave_to_, and kLeave breaks the
    // loop in run before settle can move the cursor.
    KeyResult leave(int to) {
        leave_to_ = to;
        return KeyResult::kLeave;
    }

    NoteLines& notes_;
    TextLines lines_;
    DeskHandles& handles_;
    ContactRecord& contact_;
    // The cursor's note line is top_ + row_. A key action may push row_ or column_ out of range;
    // settle brings them back before the next key is read, and the cell access in run depends on
    // that.
    int top_ = 0;
    int row_ = 0;
    int column_ = 0;
    // Negative while the visit goes on; otherwise the field the activity screen continues at.
    int leave_to_ = -1;
};

void NotesEditor::draw_window() {
    // Callers may set top_ too far down and leave the limit to this line: PgDn from top 44 gives
    // 55, which becomes 49, so the last window still shows eleven real lines.
    top_ = std::min(top_, kHighestTop);
    for (int r = 0; r < kWindowRows; ++r) settle_line(notes_[top_ + r]);
    show_lines(lines_, top_, kWindowRows, 1, kWindowTop);
}

void NotesEditor::draw_line(int k) {
    // Lines outside the window are passed over, so callers can name a line that has just moved out
    // of view; settle then scrolls and draws the whole window.
    if (k < top_ || k >= top_ + kWindowRows) return;
    settle_line(notes_[k]);
    show_lines_line(lines_, k, kWindowTop + k - top_, 1);
}

// Works on the column first, since a column overflow changes the row. Column 78 becomes column 0
// of the next row, and -5 (Shift-Tab from column 0) becomes 73 of the row above. Then the row is
// checked: beyond the window it scrolls by one line, beyond the notes it gives the field to leave
// to.
bool NotesEditor::settle(int* leave_to) {
    if (column_ < 0) {
        --row_;
        column_ += static_cast<int>(kNoteLineWidth);
    } else if (column_ > kLastColumn) {
        ++row_;
        column_ -= static_cast<int>(kNoteLineWidth);
    }
    if (row_ >= kWindowRows) {
        if (top_ + kWindowRows >= kNoteLines) {
            *leave_to = kBackToFields;
            return false;
        }
        // Row 11 with the old top and row 10 with the new one are the same note line, so the
        // cursor keeps its text while the window moves under it.
        ++top_;
        row_ = kWindowRows - 1;
        draw_window();
    } else if (row_ < 0) {
        if (top_ == 0) {
            *leave_to = kAboveNotes;
            return false;
        }
        --top_;
        row_ = 0;
        draw_window();
    }
    return true;
}

void NotesEditor::wrap_word() {
    const int k = line();
    // A negative result means that no word was moved, and the cursor stays. Otherwise it is the
    // column on the next line where typing goes on. row_ may now be 11, just below the window,
    // until settle scrolls.
    const int moved = lines_.carry_word_down(k);
    if (moved < 0) return;
    draw_line(k);
    draw_line(k + 1);
    ++row_;
    column_ = moved;
}

// Typing overwrites the character under the cursor. A non-blank for the last column first tries to
// carry the word down, so line() must be asked for again after the wrap. If nothing was carried,
// the character goes into column 77 and settle moves the cursor to the next line.
void NotesEditor::type(uint16_t ch) {
    if (column_ == kLastColumn && ch != ' ') wrap_word();
    const int k = line();
    if (k < kNoteLines) {
        notes_[k][column_] = static_cast<char>(ch);
        // After a wrap on the bottom row the cursor is below the window; the character is then
        // just stored, and the redraw in settle shows it.
        if (row_ < kWindowRows) {
            const char cell[2] = {static_cast<char>(ch), '\0'};
            write_text_at(kWindowTop + row_, 1 + column_, run_settings().data_colour, cell, 0);
        }
    }
    ++column_;
}

KeyResult show_notes_help(NotesEditor&, uint16_t&) {
    show_help(kNotesHelp);
    return KeyResult::kStay;
}

// The cursor steps change row or column without a range check. Wrapping to a neighbouring line,
// scrolling and leaving the notes are all decided in settle, which run calls after the action.
KeyResult step_right(NotesEditor& ed, uint16_t&) {
    ++ed.column_;
    return KeyResult::kStay;
}

KeyResult step_left(NotesEditor& ed, uint16_t&) {
    --ed.column_;
    return KeyResult::kStay;
}

KeyResult line_up(NotesEditor& ed, uint16_t&) {
    --ed.row_;
    return KeyResult::kStay;
}

KeyResult line_down(NotesEditor& ed, uint16_t&) {
    ++ed.row_;
    return KeyResult::kStay;
}

KeyResult to_next_line(NotesEditor& ed, uint16_t&) {
    ed.column_ = 0;
    ++ed.row_;
    return KeyResult::kStay;
}

KeyResult next_tab_stop(NotesEditor& ed, uint16_t&) {
    // Columns 5 to 9 go to 10. From 75 to 77 the result is 80, which settle turns into column 2 of
    // the next line.
    ed.column_ = (ed.column_ + kTabStop) / kTabStop * kTabStop;
    return KeyResult::kStay;
}

KeyResult previous_tab_stop(NotesEditor& ed, uint16_t&) {
    ed.column_ = (ed.column_ - kTabStop) / kTabStop * kTabStop;   // towards zero: -5 from column 0
    return KeyResult::kStay;
}

// From the notes' first place Backspace leaves them upwards.
KeyResult rub_out_before(NotesEditor& ed, uint16_t&) {
    int k = ed.line(), at = ed.column_;
    if (!ed.lines_.rub_out(&k, &at)) return ed.leave(kAboveNotes);
    // rub_out may have moved k to the line above. From the window's top row that gives row -1, and
    // settle scrolls up to it.
    ed.row_ = k - ed.top_;
    ed.column_ = at;
    ed.draw_line(k);
    return KeyResult::kStay;
}

KeyResult open_blank(NotesEditor& ed, uint16_t&) {
    ed.lines_.insert_blank(ed.line(), ed.column_);
    ed.draw_line(ed.line());
    return KeyResult::kStay;
}

KeyResult delete_under_cursor(NotesEditor& ed, uint16_t&) {
    ed.lines_.delete_char(ed.line(), ed.column_);
    ed.draw_line(ed.line());
    return KeyResult::kStay;
}

KeyResult delete_cursor_line(NotesEditor& ed, uint16_t&) {
    ed.lines_.delete_line(ed.line());
    ed.draw_window();
    return KeyResult::kStay;
}

// The next key, when printable, fills the line from the cursor.
KeyResult fill_line(NotesEditor& ed, uint16_t&) {
    wait_key_with_clock(kWindowTop + ed.row_, 1 + ed.column_);
    // This takes a second key inside the action. One that is not printable is used up without
    // effect. At column 10 a printable one fills the 68 cells from 10 to 77, and the cursor stays.
    const uint16_t fill = get_key();
    if (printable(fill)) {
        std::memset(ed.notes_[ed.line()] + ed.column_, static_cast<char>(fill),
                    kNoteLineWidth - static_cast<size_t>(ed.column_));
        ed.draw_line(ed.line());
    }
    return KeyResult::kStay;
}

KeyResult insert_cursor_line(NotesEditor& ed, uint16_t&) {
    if (insert_notes_line(ed.notes_, ed.line())) ed.draw_window();
    return KeyResult::kStay;
}

KeyResult format_cursor_paragraph(NotesEditor& ed, uint16_t&) {
    format_paragraph(ed.notes_, ed.line());
    ed.draw_window();
    return KeyResult::kStay;
}

KeyResult dial_contact(NotesEditor& ed, uint16_t&) {
    dial_record_phone(ed.handles_[kDeskCodes], reinterpret_cast<const unsigned char*>(&ed.contact_), kPhoneField,
                      kContactOwnerOffset);
    return KeyResult::kStay;
}

// The rest of the line goes to a new line below it.
KeyResult split_cursor_line(NotesEditor& ed, uint16_t&) {
    const int k = ed.line();
    // The new line has to exist before text is moved; if none can be inserted, the cursor line
    // keeps its text. With the cursor at column 30, 48 characters go to the start of the new line
    // and their old places become blank.
    if (!insert_notes_line(ed.notes_, k + 1)) return KeyResult::kStay;
    std::memcpy(ed.notes_[k + 1], ed.notes_[k] + ed.column_, kNoteLineWidth - static_cast<size_t>(ed.column_));
    std::memset(ed.notes_[k] + ed.column_, ' ', kNoteLineWidth - static_cast<size_t>(ed.column_));
    ed.draw_window();
    return KeyResult::kStay;
}

KeyResult centre_cursor_line(NotesEditor& ed, uint16_t&) {
    centre_notes_line(ed.notes_, ed.line());
    ed.draw_line(ed.line());
    return KeyResult::kStay;
}

KeyResult to_last_text_line(NotesEditor& ed, uint16_t&) {
    // Places the window and row first, because draw_window shows the lines from the new top_.
    last_notes_line_place(ed.notes_, &ed.top_, &ed.row_);
    ed.draw_window();
    ed.column_ = 0;
    return KeyResult::kStay;
}

KeyResult to_window_top(NotesEditor& ed, uint16_t&) {
    ed.row_ = 0;
    return KeyResult::kStay;
}

KeyResult to_window_bottom(NotesEditor& ed, uint16_t&) {
    ed.column_ = 0;
    ed.row_ = kWindowRows - 1;
    return KeyResult::kStay;
}

KeyResult window_up(NotesEditor& ed, uint16_t&) {
    // The row stays, so the cursor moves with the window. From top 5 the window goes to 0, not to
    // -6.
    ed.top_ = std::max(0, ed.top_ - kWindowRows);
    ed.draw_window();
    return KeyResult::kStay;
}

KeyResult window_down(NotesEditor& ed, uint16_t&) {
    ed.top_ += kWindowRows;
    ed.draw_window();
    return KeyResult::kStay;
}

KeyResult back_to_fields(NotesEditor& ed, uint16_t&) { return ed.leave(kBackToFields); }
// Gives back the cursor line as a field number, the form in which run takes its starting line, so
// a later visit with that field starts on the same line.
KeyResult leave_at_cursor_line(NotesEditor& ed, uint16_t&) { return ed.leave(kFirstNoteField + ed.line()); }

// The editor's keys; those with a label are on its key bar while it runs.
constexpr KeyRow<NotesEditor> kNotesKeys[] = {
    {.key = kF1, .action = show_notes_help, .label = "Help", .help = ""},
    {.key = kRight, .action = step_right},
    {.key = kLeft, .action = step_left},
    {.key = kUp, .action = line_up},
    {.key = kDown, .action = line_down},
    {.key = kEnter, .action = to_next_line},
    {.key = kTab, .action = next_tab_stop},
    {.key = kShiftTab, .action = previous_tab_stop},
    {.key = kBackspace, .action = rub_out_before},
    {.key = kIns, .action = open_blank},
    {.key = kDel, .action = delete_under_cursor},
    {.key = kF2, .action = delete_cursor_line, .label = "Delete Line", .help = "FK-079"},
    {.key = kF3, .action = fill_line, .label = "Fill Line", .help = "FK-080"},
    {.key = kF4, .action = insert_cursor_line, .label = "Insert Line", .help = "FK-081"},
    {.key = kF6, .action = format_cursor_paragraph, .label = "Para Format", .help = "FK-082"},
    {.key = kAltJ, .action = format_cursor_paragraph},
    {.key = kF8, .action = dial_contact, .label = "Dial Phone", .help = "FK-017"},
    {.key = kAltS, .action = split_cursor_line},
    {.key = kAltC, .action = centre_cursor_line},
    {.key = kAltL, .action = to_last_text_line},
    {.key = kAltT, .action = to_window_top},
    {.key = kEnd, .action = to_window_bottom},
    {.key = kPgUp, .action = window_up},
    {.key = kPgDn, .action = window_down},
    {.key = kHome, .action = back_to_fields},
    {.key = kEsc, .action = leave_at_cursor_line},
    {.key = kF9, .action = leave_at_cursor_line, .label = "More F Keys", .help = ""},
    {.key = kF10, .action = leave_at_cursor_line, .label = "Save / Exit", .help = ""},
    {.key = kAltF2, .action = leave_at_cursor_line},
};

uint16_t NotesEditor::run(int* current_field) {
    const int start = std::clamp(*current_field - kFirstNoteField, 0, kNoteLines - 1);
    // The window of the line's eleven, the last one ending at line 59.
    top_ = std::min(start / kWindowRows * kWindowRows, kHighestTop);
    row_ = start - top_;
    column_ = 0;
    if (top_ != g_last_top) draw_window();
    const RunSettings& rs = run_settings();
    uint16_t key = 0;
    while (leave_to_ < 0) {
        // The cell is written again before each wait, with a zero byte shown as a blank; the note
        // itself is not changed here.
        const char cell[2] = {notes_[line()][column_] ? notes_[line()][column_] : ' ', '\0'};
        write_text_at(kWindowTop + row_, 1 + column_, rs.data_colour, cell, 0);
        wait_key_with_clock(kWindowTop + row_, 1 + column_);
        key = get_key();
        // A key of the table; else a printable character is typed and the
        // shifted function keys show the editor's help.
        const KeyResult result = dispatch_key<NotesEditor>(*this, kNotesKeys, key);
        if (result == KeyResult::kLeave) break;
        if (result == KeyResult::kNotMine) {
            if (is_shift_function_key(key)) show_help(kNotesHelp);
            else if (printable(key)) type(key);
        }
        // The result is not needed: when the cursor leaves the notes, settle has put the field
        // into leave_to_, and that ends the loop.
        settle(&leave_to_);
    }
    g_last_top = top_;
    *current_field = leave_to_;
    return key;
}

// The keystroke macros of the editor's keys, out of the way while it runs.
class MacrosSetAside {
public:
    // Sets the trigger to 0 in each macro entry that uses an editor key and remembers index and
    // key. Several entries with the same key are all caught.
    MacrosSetAside() {
        MacroTable& table = macro_table();
        for (int i = 0; i < kMacroEntries; ++i)
            for (uint16_t k : kEditorKeys)
                if (table.entries[i].trigger_key == k) {
                    set_aside_.push_back({i, k});
                    table.entries[i].trigger_key = 0;
                }
    }
    // Puts the triggers back by index, so the entries must keep their places in the table while
    // the editor runs.
    ~MacrosSetAside() {
        for (const auto& [index, key] : set_aside_) macro_table().entries[index].trigger_key = key;
    }
    MacrosSetAside(const MacrosSetAside&) = delete;
    MacrosSetAside& operator=(const MacrosSetAside&) = delete;

private:
    std::vector<std::pair<int, uint16_t>> set_aside_;
};

// The paragraph's words laid out again from its first line, each placed
// where it fits; lines are inserted below the paragraph as it grows.
class ParagraphLayout {
public:
    // Expects the lines first to last to be blank already: used measures what has been placed by
    // looking at the lines themselves.
    ParagraphLayout(NoteLines& notes, int first, int last) : notes_(notes), line_(first), last_(last) {}
    // false when no line is left for the word (the rest is dropped).
    bool place_word(const std::string& word, const std::string& following);
    int last() const { return last_; }

private:
    // The length up to the last non-blank, 0 for a blank line. Indentation marks are not blanks
    // and therefore count.
    int used(int k) const {
        int n = static_cast<int>(kNoteLineWidth);
        while (n > 0 && notes_[k][n - 1] == ' ') --n;
        return n;
    }
    NoteLines& notes_;
    int line_;
    int last_;
    int trailing_ = 0;   // the extra blanks after the last word placed
};

bool ParagraphLayout::place_word(const std::string& word, const std::string& following) {
    const int width = static_cast<int>(kNoteLineWidth);
    int at = used(line_) + trailing_;
    // A word needs its own length and one blank before it. After 70 used columns a 7-letter word
    // just fits (70 + 1 + 7 = 78), and one of 8 goes to the next line. On an empty line the test
    // is skipped, or an overlong word would find no line at all.
    if (at > 0 && at + 1 + static_cast<int>(word.size()) > width) {
        if (line_ + 1 > last_) {
            // The paragraph has used up its own lines, so one is inserted and the text below moves
            // down instead of being written over.
            if (!insert_notes_line(notes_, line_ + 1)) return false;
            ++last_;
        }
        ++line_;
        at = 0;
    }
    if (at > 0) ++at;   // a blank before the word
    // A word longer than the line is cut at column 78; its rest is dropped.
    const int n = std::min(static_cast<int>(word.size()), width - at);
    std::memcpy(notes_[line_] + at, word.data(), static_cast<size_t>(std::max(n, 0)));
    trailing_ = 0;
    if (following.empty()) return true;
    const char end = word.back();
    const bool lower_after = following.size() >= 2 && std::islower(static_cast<unsigned char>(following[0])) &&
                             std::islower(static_cast<unsigned char>(following[1]));
    // One extra blank follows a sentence end: after "Done." the word "Call" starts at column 7,
    // leaving two blanks. A full stop before two small letters counts as an abbreviation, so "etc.
    // and" keeps one. No extra blank is noted when the word reaches the line's end.
    if (end == '!' || end == '?' || (end == '.' && !lower_after)) trailing_ = at + n < width ? 1 : 0;
    return true;
}

}  // namespace

bool insert_notes_line(NoteLines& notes, int k) { return note_lines(notes).insert_line(k); }

void centre_notes_line(NoteLines& notes, int k) {
    char* text = notes[k];
    settle_line(text);
    if (line_blank(text)) return;
    // The text is copied before the line is blanked. Ten characters start at column (78 - 10) / 2
    // = 34; with eleven, the odd blank falls on the right.
    std::string kept(text, kNoteLineWidth);
    kept.erase(0, kept.find_first_not_of(' '));
    kept.erase(kept.find_last_not_of(' ') + 1);
    blank_line(text);
    std::memcpy(text + (kNoteLineWidth - kept.size()) / 2, kept.data(), kept.size());
}

void last_notes_line_place(const NoteLines& notes, int* top, int* row) {
    int n = kNoteLines - 1;
    while (n >= 1 && line_blank(notes[n])) --n;
    if (n < 1) {
        *top = 0;
        *row = 0;
        return;
    }
    *top = n - 7;
    *row = 7;
    if (*top > kHighestTop) {
        *top = kHighestTop;
        *row = n - kHighestTop;
    } else if (*top < 0) {
        *row = n;
        *top = 0;
    }
}

void format_paragraph(NoteLines& notes, int k) {
    if (k < 0 || k >= kNoteLines || line_blank(notes[k])) return;
    int first = k, paragraph_last = k;
    note_lines(notes).paragraph_of(k, &first, &paragraph_last);
    const int end = paragraph_last + 1;
    // The paragraph as one text, line ends as blanks, and its words: runs of
    // characters above the blank, runs of blanks counting as one. The
    // indentation travels with the first word as marks.
    std::string text;
    std::vector<std::pair<size_t, size_t>> words;
    try {
        for (int i = first; i < end; ++i) {
            // Control characters become blanks here, so no stored character can later be mistaken
            // for the indentation mark.
            settle_line(notes[i]);
            text.append(notes[i], kNoteLineWidth);
            // Without this blank a word ending in column 77 would run together with the first word
            // of the next line.
            text += ' ';
        }
        // An indentation of four blanks becomes four marks in front of the first word, so it
        // counts in that word's length and survives the splitting at blanks.
        for (size_t i = 0; i < text.size() && text[i] == ' '; ++i) text[i] = kWordMark;
        for (size_t i = 0; i < text.size();) {
            while (i < text.size() && text[i] == ' ') ++i;
            const size_t start = i;
            while (i < text.size() && text[i] != ' ') ++i;
            if (i > start) words.emplace_back(start, i - start);
        }
    } catch (const std::bad_alloc&) {
        return;   // no memory: the paragraph stays as it is
    }
    // The words are now held in text, and the layout needs empty lines to measure.
    for (int i = first; i < end; ++i) blank_line(notes[i]);
    ParagraphLayout layout(notes, first, end - 1);
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string word = text.substr(words[w].first, words[w].second);
        // Two characters are enough for the sentence-end test in place_word. The last word gets an
        // empty text and so no extra blank.
        const std::string following = w + 1 < words.size() ? text.substr(words[w + 1].first, 2) : std::string();
        if (!layout.place_word(word, following)) break;
    }
    // The marks had to stay non-blank until the last word was placed; now they become the
    // indentation again. layout.last() takes in the lines inserted on the way.
    for (int i = first; i <= layout.last(); ++i)
        for (size_t c = 0; c < kNoteLineWidth; ++c)
            if (notes[i][c] == kWordMark) notes[i][c] = ' ';
    int last = layout.last();
    // A paragraph that got shorter gives its empty lines back, from the bottom up so that the
    // remaining numbers stay right. Five lines laid out in three lose two. The first line is kept
    // in any case.
    while (last > first && line_blank(notes[last])) {
        delete_line(notes, last);
        --last;
    }
}

uint16_t edit_notes(NoteLines& notes, int* current_field, DeskHandles& handles, ContactRecord& contact) {
    NotesEditor editor(notes, handles, contact);
    return editor.run(current_field);
}

uint16_t edit_notes_with_own_keys(NoteLines& notes, int* current_field, DeskHandles& handles,
                                  ContactRecord& contact) {
    uint16_t key = 0;
    {
        SavedKeys saved;
        for (const KeyRow<NotesEditor>& k : kNotesKeys) {
            // Keys without a label take no place on the key bar and are left out.
            if (k.label == nullptr) continue;
            saved.label(k.key, k.label);
            saved.help(k.key, k.help);
        }
        draw_key_bar();
        MacrosSetAside macros;
        key = edit_notes(notes, current_field, handles, contact);
    }
    // The inner block has ended by now, so the macro triggers are back and the saved keys object
    // is gone before the bar is drawn again for the caller's keys.
    draw_key_bar();
    return key;
}

void reset_notes_window() { g_last_top = 0; }
