// The line editor. It works on a copy of the field and copies it back
// whatever key ends the edit; the window scrolls over a field wider than
// it, with a marker cell after the window while the edit lasts.
#include "lib/edit/line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

constexpr unsigned char kMarker = 16;

// Writes off the screen are dropped, as are all writes while there are no display cells, so
// callers need not clip. The attribute goes in the high byte and the character in the low one; bit
// 80h of the foreground is also passed to cell_attribute as a flag of its own.
void put_cell(int row, int column, unsigned char ch, int foreground) {
    uint16_t* cells = display_cells();
    if (cells == nullptr || row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
    const RunSettings& rs = run_settings();
    cells[row * kScreenColumns + column] =
        static_cast<uint16_t>((cell_attribute(rs.background_colour, foreground, (foreground & 0x80) != 0) << 8) | ch);
    mark_screen_changed();
}

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The character a type stores for a typed code, or 0 when it refuses it.
unsigned char admitted(char type, unsigned code, const char* allowed, bool eurochar) {
    // The cast loses nothing, because handle has already turned away keys above 191 (127 without
    // eurochar).
    auto c = static_cast<unsigned char>(code);
    switch (type) {
        case 'A':
            c = upper(c);
            [[fallthrough]];
        case 'a':
            if (c >= 32 && c <= 126) return c;
            // With eurochar this adds 31 and 127 to 176. Codes 177 to 191 are refused here but do
            // not end the edit either, since handle's limit is 191.
            return eurochar && c >= 31 && c <= 176 ? c : 0;
        case 'C':
            c = upper(c);
            [[fallthrough]];
        case 'c':
            // Type C looks up the capital, so a small letter in allowed can never match for it. A
            // null list refuses every character.
            return c != 0 && allowed && std::strchr(allowed, c) ? c : 0;
        case 'z':
        case 'Z':
            return (c >= '0' && c <= '9') || c == ' ' ? c : 0;
        default:
            return 0;
    }
}

// Moves the text between the outer blanks to the field's right end: "12" in a field of 6 has n =
// 2, goes to index 4, and indexes 0 to 3 are blanked. The fill must follow the move, as it may
// cover the old text. An all-blank field gives n = 0 and stays blank.
void right_align(char* field, int width) {
    int start = 0, end = width;
    while (start < end && field[start] == ' ') ++start;
    while (end > start && field[end - 1] == ' ') --end;
    int n = end - start;
    std::memmove(field + width - n, field + start, static_cast<size_t>(n));
    std::memset(field, ' ', static_cast<size_t>(width - n));
}

// State of one edit. first is the field index shown in the window's leftmost cell and cursor the
// offset inside the window, so their sum indexes work. An action may push cursor out of range;
// adjust must run before the cursor is used again.
struct Editor {
    char work[kMaxFieldWidth + 1] = {};
    int row, column, length, width;
    char type;
    const char* allowed;
    bool echo;
    bool eurochar;
    int first = 0;
    int cursor = 0;

    int position() const { return first + cursor; }

    // Called with false when the cursor arrives, so a blank shows as '_', and with true just
    // before it moves off. With echo off, a blank that is stepped over is left showing as '*'.
    void draw_under_cursor(bool blank_as_star) {
        auto ch = static_cast<unsigned char>(work[position()]);
        unsigned char shown = ch;
        if (!echo && (ch != ' ' || blank_as_star)) shown = '*';
        else if (ch == ' ' && !blank_as_star) shown = '_';
        put_cell(row, column + cursor, shown, run_settings().data_colour);
    }
    void repaint() {
        // -99 never equals a first that can be painted, so the drawing is forced. With echo off
        // nothing is drawn, which keeps the text off the screen.
        if (echo) paint_field_text(column, row, work, length, -99, first, 1);
    }
    void delete_at(int pos) {
        std::memmove(work + pos, work + pos + 1, static_cast<size_t>(width - pos - 1));
        work[width - 1] = ' ';
        repaint();
    }
    void insert_at(int pos) {
        // The field's width is fixed, so its last character is lost.
        std::memmove(work + pos + 1, work + pos, static_cast<size_t>(width - pos - 1));
        work[pos] = ' ';
        repaint();
    }

    // Handles one key; returns true when it ends the edit (key may change).
    bool handle(uint16_t& key);
    bool check(uint32_t, uint16_t) { return true; }

    // Keeps the cursor inside the window; true when that ends the edit.
    bool adjust(uint16_t& key) {
        // Movement beyond the window becomes scrolling while position() stays the same: with
        // length 10 and first 0, cursor 12 gives first 3 and cursor 9.
        if (cursor < 0) {
            first += cursor;
            cursor = 0;
        }
        if (cursor >= length) {
            first += cursor - length + 1;
            cursor = length - 1;
        }
        // The move went before the field's start; the key is left as it is, so the caller sees
        // which one did it.
        if (first < 0) return true;
        if (position() >= width) {
            // Typing into the last place, or moving past it, reports Enter. end_line_here does not
            // run for this, so no text is blanked.
            key = keys::kEnter;
            return true;
        }
        return false;
    }
};

KeyResult rub_out_before(Editor& ed, uint16_t& key) {
    // At the window's left edge with text scrolled off, the window moves back instead of the
    // cursor.
    if (ed.cursor == 0 && ed.first > 0) --ed.first;
    else --ed.cursor;
    if (ed.position() < 0) {
        key = keys::kLeft;   // before the field: the caller goes back a field
        return KeyResult::kLeave;
    }
    ed.delete_at(ed.position());
    return KeyResult::kStay;
}

KeyResult delete_under_cursor(Editor& ed, uint16_t&) {
    ed.delete_at(ed.position());
    return KeyResult::kStay;
}

KeyResult open_blank(Editor& ed, uint16_t&) {
    ed.insert_at(ed.position());
    return KeyResult::kStay;
}

// Tab and Shift-Tab jump five places; from the field's start they leave it.
KeyResult jump_five(Editor& ed, uint16_t& key) {
    ed.draw_under_cursor(true);
    if (ed.position() == 0) return KeyResult::kLeave;
    // No bounds are checked here; adjust settles them. Shift-Tab from place 3 gives -2 and ends
    // the edit, and Tab from place 7 of a 10-wide field gives 12 and ends it as Enter.
    ed.cursor += key == keys::kTab ? 5 : -5;
    return KeyResult::kStay;
}

KeyResult step_left(Editor& ed, uint16_t&) {
    // The cell must be redrawn before the cursor moves, because the drawing goes by the cursor's
    // place.
    ed.draw_under_cursor(true);
    --ed.cursor;
    return KeyResult::kStay;
}

KeyResult step_right(Editor& ed, uint16_t&) {
    ed.draw_under_cursor(true);
    ++ed.cursor;
    return KeyResult::kStay;
}

// Enter away from the start blanks the rest of the field.
KeyResult end_line_here(Editor& ed, uint16_t&) {
    // The character under the cursor goes too: "ABCDEF" with the cursor on D leaves "ABC".
    if (ed.cursor != 0) std::memset(ed.work + ed.position(), ' ', static_cast<size_t>(ed.width - ed.position()));
    return KeyResult::kLeave;
}

KeyResult leave_edit(Editor&, uint16_t&) { return KeyResult::kLeave; }

constexpr KeyRow<Editor> kLineKeys[] = {
    {.key = keys::kBackspace, .action = rub_out_before},
    {.key = keys::kDel, .action = delete_under_cursor},
    {.key = keys::kIns, .action = open_blank},
    {.key = keys::kTab, .action = jump_five},
    {.key = keys::kShiftTab, .action = jump_five},
    {.key = keys::kLeft, .action = step_left},
    {.key = keys::kRight, .action = step_right},
    {.key = keys::kEnter, .action = end_line_here},
    {.key = keys::kEsc, .action = leave_edit},
};

// A key of the table, else a typed character (any other key above the
// character range ends the edit).
bool Editor::handle(uint16_t& key) {
    const KeyResult result = dispatch_key<Editor>(*this, kLineKeys, key);
    if (result != KeyResult::kNotMine) return result == KeyResult::kLeave;
    // Codes within the limit that admitted refuses fall through and are ignored.
    if (key > (eurochar ? 191u : 127u)) return true;
    if (unsigned char c = admitted(type, key, allowed, eurochar)) {
        work[position()] = static_cast<char>(c);
        put_cell(row, column + cursor, echo ? c : '*', run_settings().data_colour);
        // This may step past the window or the field; adjust then scrolls or ends the edit.
        ++cursor;
    }
    return false;
}

}  // namespace

int is_blank(const char* text, int n) {
    for (int i = 0; i < n; ++i) {
        if (text[i] == 0) return 1;
        if (text[i] != ' ') return 0;
    }
    return 1;
}

void paint_field_text(int column, int row, const char* text, int length, int previous_first, int first,
                      int underscore) {
    if (previous_first == first || first < 0) return;
    int data = run_settings().data_colour;
    // Only the window's trailing blanks become '_': "AB C" in a window of 6 gives blank_from 4, so
    // the inner blank stays a blank.
    int blank_from = length;
    if (underscore)
        while (blank_from > 0 && text[first + blank_from - 1] == ' ') --blank_from;
    for (int i = 0; i < length; ++i) {
        auto ch = static_cast<unsigned char>(text[first + i]);
        put_cell(row, column + i, i >= blank_from ? '_' : ch, data);
    }
}

uint16_t edit_line(char* buffer, int row, int column, int length, int width, char type, const char* allowed,
                   int echo) {
    width = std::clamp(width, 1, (type == 'z' || type == 'Z') ? kMaxFieldWidth - 1 : kMaxFieldWidth);
    // The window never runs past the screen's right edge. column must be below kScreenColumns, or
    // the upper bound drops under 1, which std::clamp does not allow.
    length = std::clamp(length, 1, std::min(width, kScreenColumns - column));
    Editor ed{};
    ed.row = row;
    ed.column = column;
    ed.length = length;
    ed.width = width;
    ed.type = type;
    ed.allowed = allowed;
    ed.echo = echo != 0;

    // Changes the caller's buffer itself, NULs included, so it must hold width characters whatever
    // its text length.
    for (int i = 0; i < width; ++i)
        if (static_cast<unsigned char>(buffer[i]) < 32) buffer[i] = ' ';
    std::memcpy(ed.work, buffer, static_cast<size_t>(width));

    show_clock();
    ed.eurochar = eurochar_set();

    const RunSettings& rs = run_settings();
    // A blank field shows underscores even with echo off; other text with echo off is not drawn at
    // all.
    if (is_blank(ed.work, width)) {
        for (int i = 0; i < length; ++i) put_cell(row, column + i, '_', rs.data_colour);
    } else if (ed.echo) {
        paint_field_text(column, row, ed.work, length, 1, 0, 0);
    }

    bool marker = width > length;
    int marker_column = std::min(column + length, kScreenColumns - 1);
    uint16_t saved_cell = 0;
    if (marker) {
        uint16_t* cells = display_cells();
        if (cells) saved_cell = cells[row * kScreenColumns + marker_column];
        put_cell(row, marker_column, kMarker, rs.prompt_colour);
    }

    uint16_t key = 0;
    for (;;) {
        set_cursor(0, row, column + ed.cursor);
        ed.draw_under_cursor(false);
        wait_key_with_clock(row, column + ed.cursor);
        key = get_key();
        // Taken before handle, since both rub_out_before and adjust can scroll the window.
        int old_first = ed.first;
        if (ed.handle(key)) break;
        if (ed.adjust(key)) break;
        if (ed.first != old_first) ed.repaint();
    }

    if (type == 'z' || type == 'Z') right_align(ed.work, width);
    // Exactly width characters go back, with no terminating NUL added.
    std::memcpy(buffer, ed.work, static_cast<size_t>(width));
    // Shows the field from its start again, without underscores; the 1 only has to differ from
    // first.
    if (ed.echo) paint_field_text(column, row, ed.work, length, 1, 0, 0);
    if (marker) {
        uint16_t* cells = display_cells();
        if (cells) cells[row * kScreenColumns + marker_column] = saved_cell;
        // The saved cell is written directly, not through put_cell, so the change has to be
        // reported here.
        mark_screen_changed();
    }
    return key;
}

uint16_t edit_field(char* buffer, int row, int column, int length, char type, const char* allowed, int echo) {
    // Window and field are equally wide, so there is no scrolling or marker as long as the window
    // fits on the row.
    return edit_line(buffer, row, column, length, length, type, allowed, echo);
}
