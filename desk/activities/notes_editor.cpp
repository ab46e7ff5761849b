// The notes editor: the window over the 60 note lines, the keys, the
// cursor kept inside the window and the notes, and the line operations
// (insert, delete, split, centre, wrap and paragraph reflow). The word
// wrap moves the word as the shared multi-line editor does.
#include "desk/activities/notes_editor.h"

#include "desk/phone/phone_dialler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "desk/phone/phone_dialler.h"
#include "lib/edit/line_editor.h"
#include "lib/edit/text_block.h"
#include "lib/forms/saved_keys.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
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

int g_last_top = 0;

bool line_blank(const char* line) {
    for (size_t i = 0; i < kNoteLineWidth; ++i)
        if (line[i] != ' ' && line[i] != '\0') return false;
    return true;
}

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

void delete_line(NoteLines& notes, int k) {
    for (int i = k; i < kNoteLines - 1; ++i) std::memcpy(notes[i], notes[i + 1], kNoteLineSize);
    blank_line(notes[kNoteLines - 1]);
}

bool printable(uint16_t key) { return key >= ' ' && key <= '~'; }

// One editing visit: the window top, the cursor's row and column.
class NotesEditor {
public:
    NotesEditor(NoteLines& notes, DeskHandles& handles, ContactRecord& contact)
        : notes_(notes), handles_(handles), contact_(contact) {}

    uint16_t run(int* current_field);

private:
    int line() const { return top_ + row_; }
    void draw_window();
    void draw_line(int k);
    // false (with the field to go on at) when the cursor left the notes.
    bool settle(int* leave_to);
    void type(uint16_t ch);
    void wrap_word();
    void backspace(bool* leave_up);
    void split();

    NoteLines& notes_;
    DeskHandles& handles_;
    ContactRecord& contact_;
    int top_ = 0;
    int row_ = 0;
    int column_ = 0;
};

void NotesEditor::draw_window() {
    const RunSettings& rs = run_settings();
    top_ = std::min(top_, kHighestTop);
    clear_area(kWindowTop, 1, kWindowTop + kWindowRows - 1, 78);
    for (int r = 0; r < kWindowRows; ++r) {
        char* text = notes_[top_ + r];
        settle_line(text);
        std::string shown(text, kNoteLineWidth);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (!shown.empty()) write_text_at(kWindowTop + r, 1, rs.data_colour, shown.c_str(), 0);
    }
}

void NotesEditor::draw_line(int k) {
    if (k < top_ || k >= top_ + kWindowRows) return;
    settle_line(notes_[k]);
    write_text_at(kWindowTop + k - top_, 1, run_settings().data_colour, notes_[k], 0);
}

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
    if (k >= kNoteLines - 1 || !line_blank(notes_[k + 1])) return;
    const int moved = carry_last_word(notes_[k], notes_[k + 1], static_cast<int>(kNoteLineWidth));
    draw_line(k);
    draw_line(k + 1);
    ++row_;
    column_ = moved;
}

void NotesEditor::type(uint16_t ch) {
    if (column_ == kLastColumn && ch != ' ') wrap_word();
    const int k = line();
    if (k < kNoteLines) {
        notes_[k][column_] = static_cast<char>(ch);
        if (row_ < kWindowRows) {
            const char cell[2] = {static_cast<char>(ch), '\0'};
            write_text_at(kWindowTop + row_, 1 + column_, run_settings().data_colour, cell, 0);
        }
    }
    ++column_;
}

void NotesEditor::backspace(bool* leave_up) {
    if (column_ == 0) {
        if (line() == 0) {
            *leave_up = true;
            return;
        }
        --row_;
        column_ = kLastColumn;
    } else {
        --column_;
    }
    notes_[line()][column_] = ' ';
    draw_line(line());
}

void NotesEditor::split() {
    const int k = line();
    if (!insert_notes_line(notes_, k + 1)) return;
    std::memcpy(notes_[k + 1], notes_[k] + column_, kNoteLineWidth - static_cast<size_t>(column_));
    std::memset(notes_[k] + column_, ' ', kNoteLineWidth - static_cast<size_t>(column_));
    draw_window();
}

uint16_t NotesEditor::run(int* current_field) {
    const int start = std::clamp(*current_field - kFirstNoteField, 0, kNoteLines - 1);
    // The window of the line's eleven, the last one ending at line 59.
    top_ = std::min(start / kWindowRows * kWindowRows, kHighestTop);
    row_ = start - top_;
    column_ = 0;
    if (top_ != g_last_top) draw_window();
    const RunSettings& rs = run_settings();
    int leave_to = -1;
    uint16_t key = 0;
    while (leave_to < 0) {
        const char cell[2] = {notes_[line()][column_] ? notes_[line()][column_] : ' ', '\0'};
        write_text_at(kWindowTop + row_, 1 + column_, rs.data_colour, cell, 0);
        wait_key_with_clock(kWindowTop + row_, 1 + column_);
        key = get_key();
        bool leave_up = false;
        if (key == kF1 || is_shift_function_key(key)) {
            show_help(kNotesHelp);
        } else if (printable(key)) {
            type(key);
        } else if (key == kRight) {
            ++column_;
        } else if (key == kLeft) {
            --column_;
        } else if (key == kUp) {
            --row_;
        } else if (key == kDown) {
            ++row_;
        } else if (key == kEnter) {
            column_ = 0;
            ++row_;
        } else if (key == kTab) {
            column_ = (column_ + kTabStop) / kTabStop * kTabStop;
        } else if (key == kShiftTab) {
            column_ = (column_ - kTabStop) / kTabStop * kTabStop;   // towards zero: -5 from column 0
        } else if (key == kBackspace) {
            backspace(&leave_up);
        } else if (key == kIns) {
            char* text = notes_[line()];
            std::memmove(text + column_ + 1, text + column_, kNoteLineWidth - 1 - static_cast<size_t>(column_));
            text[column_] = ' ';
            draw_line(line());
        } else if (key == kDel) {
            char* text = notes_[line()];
            std::memmove(text + column_, text + column_ + 1, kNoteLineWidth - 1 - static_cast<size_t>(column_));
            text[kLastColumn] = ' ';
            draw_line(line());
        } else if (key == kF2) {
            delete_line(notes_, line());
            draw_window();
        } else if (key == kF3) {
            wait_key_with_clock(kWindowTop + row_, 1 + column_);
            const uint16_t fill = get_key();
            if (printable(fill)) {
                std::memset(notes_[line()] + column_, static_cast<char>(fill),
                            kNoteLineWidth - static_cast<size_t>(column_));
                draw_line(line());
            }
        } else if (key == kF4) {
            if (insert_notes_line(notes_, line())) draw_window();
        } else if (key == kF6 || key == kAltJ) {
            format_paragraph(notes_, line());
            draw_window();
        } else if (key == kF8) {
            dial_record_phone(handles_[kDeskCodes], reinterpret_cast<const unsigned char*>(&contact_), kPhoneField,
                              kContactOwnerOffset);
        } else if (key == kAltS) {
            split();
        } else if (key == kAltC) {
            centre_notes_line(notes_, line());
            draw_line(line());
        } else if (key == kAltL) {
            last_notes_line_place(notes_, &top_, &row_);
            draw_window();
            column_ = 0;
        } else if (key == kAltT) {
            row_ = 0;
        } else if (key == kEnd) {
            column_ = 0;
            row_ = kWindowRows - 1;
        } else if (key == kPgUp) {
            top_ = std::max(0, top_ - kWindowRows);
            draw_window();
        } else if (key == kPgDn) {
            top_ += kWindowRows;
            draw_window();
        } else if (key == kHome) {
            leave_to = kBackToFields;
            break;
        } else if (key == kEsc || key == kF9 || key == kF10 || key == kAltF2) {
            leave_to = kFirstNoteField + line();
            break;
        }
        if (leave_up) {
            leave_to = kAboveNotes;
            break;
        }
        settle(&leave_to);
    }
    g_last_top = top_;
    *current_field = leave_to;
    return key;
}

// The keystroke macros of the editor's keys, out of the way while it runs.
class MacrosSetAside {
public:
    MacrosSetAside() {
        MacroTable& table = macro_table();
        for (int i = 0; i < kMacroEntries; ++i)
            for (uint16_t k : kEditorKeys)
                if (table.entries[i].trigger_key == k) {
                    set_aside_.push_back({i, k});
                    table.entries[i].trigger_key = 0;
                }
    }
    ~MacrosSetAside() {
        for (const auto& [index, key] : set_aside_) macro_table().entries[index].trigger_key = key;
    }
    MacrosSetAside(const MacrosSetAside&) = delete;
    MacrosSetAside& operator=(const MacrosSetAside&) = delete;

private:
    std::vector<std::pair<int, uint16_t>> set_aside_;
};

struct EditorKey {
    uint16_t key;
    const char* label;
    const char* help;
};
constexpr EditorKey kEditorBar[] = {
    {kF1, "Help", ""},
    {kF2, "Delete Line", "FK-079"},
    {kF3, "Fill Line", "FK-080"},
    {kF4, "Insert Line", "FK-081"},
    {kF6, "Para Format", "FK-082"},
    {kF8, "Dial Phone", "FK-017"},
    {kF9, "More F Keys", ""},
    {kF10, "Save / Exit", ""},
};

// The paragraph's words laid out again from its first line, each placed
// where it fits; lines are inserted below the paragraph as it grows.
class ParagraphLayout {
public:
    ParagraphLayout(NoteLines& notes, int first, int last) : notes_(notes), line_(first), last_(last) {}
    // false when no line is left for the word (the rest is dropped).
    bool place_word(const std::string& word, const std::string& following);
    int last() const { return last_; }

private:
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
    if (at > 0 && at + 1 + static_cast<int>(word.size()) > width) {
        if (line_ + 1 > last_) {
            if (!insert_notes_line(notes_, line_ + 1)) return false;
            ++last_;
        }
        ++line_;
        at = 0;
    }
    if (at > 0) ++at;   // a blank before the word
    const int n = std::min(static_cast<int>(word.size()), width - at);
    std::memcpy(notes_[line_] + at, word.data(), static_cast<size_t>(std::max(n, 0)));
    trailing_ = 0;
    if (following.empty()) return true;
    const char end = word.back();
    const bool lower_after = following.size() >= 2 && std::islower(static_cast<unsigned char>(following[0])) &&
                             std::islower(static_cast<unsigned char>(following[1]));
    if (end == '!' || end == '?' || (end == '.' && !lower_after)) trailing_ = at + n < width ? 1 : 0;
    return true;
}

}  // namespace

bool insert_notes_line(NoteLines& notes, int k) {
    if (k < 0 || k >= kNoteLines - 1) return false;
    for (int i = kNoteLines - 1; i > k; --i) std::memcpy(notes[i], notes[i - 1], kNoteLineSize);
    blank_line(notes[k]);
    return true;
}

void centre_notes_line(NoteLines& notes, int k) {
    char* text = notes[k];
    settle_line(text);
    if (line_blank(text)) return;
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
    int first = k;
    while (first > 0 && !line_blank(notes[first - 1])) --first;
    int end = k;
    while (end < kNoteLines && !line_blank(notes[end])) ++end;
    // The paragraph as one text, line ends as blanks, and its words: runs of
    // characters above the blank, runs of blanks counting as one. The
    // indentation travels with the first word as marks.
    std::string text;
    std::vector<std::pair<size_t, size_t>> words;
    try {
        for (int i = first; i < end; ++i) {
            settle_line(notes[i]);
            text.append(notes[i], kNoteLineWidth);
            text += ' ';
        }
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
    for (int i = first; i < end; ++i) blank_line(notes[i]);
    ParagraphLayout layout(notes, first, end - 1);
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string word = text.substr(words[w].first, words[w].second);
        const std::string following = w + 1 < words.size() ? text.substr(words[w + 1].first, 2) : std::string();
        if (!layout.place_word(word, following)) break;
    }
    for (int i = first; i <= layout.last(); ++i)
        for (size_t c = 0; c < kNoteLineWidth; ++c)
            if (notes[i][c] == kWordMark) notes[i][c] = ' ';
    int last = layout.last();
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
        for (const EditorKey& k : kEditorBar) {
            saved.label(k.key, k.label);
            saved.help(k.key, k.help);
        }
        draw_key_bar();
        MacrosSetAside macros;
        key = edit_notes(notes, current_field, handles, contact);
    }
    draw_key_bar();
    return key;
}

void reset_notes_window() { g_last_top = 0; }
