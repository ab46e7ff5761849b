// The letter editor's screen and keys: the page in a 15-line window over
// columns 0 to 77 or 54 onward, the status row, the key table of the line
// editor, the cursor rules after each key, and the page moves and page
// menu through the desk's page storage. A chain that runs past 99 pages
// (a loop) is not followed further.
#include "desk/letters/letter_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desk/field_picker.h"
#include "desk/letters/letter_editor_text.h"
#include "desk/letters/letter_pages.h"
#include "desk/letters/letters_screen_records.h"
#include "lib/dos/path_building.h"
#include "lib/edit/text_lines.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/forms/form_layout.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

// Edits a letter's stored pages one at a time in a memory copy. run_letter_editor loads a page,
// edit_lines hands keys to the LetterEditor through the key table, and the key that ends it
// decides what follows: a page move, the page menu or the end. Key actions may carry the cursor
// over the edge of a line or window, and apply_cursor_rules then settles its place. Storage is
// written only by save and the page menu's actions, so save must come before load replaces the
// copy.
constexpr int kWindowTop = 6;
constexpr int kWindowRows = 15;
constexpr int kWindowColumns = 78;
// The only other view: columns 54 to 131, which overlaps the first by 24 columns, so the text
// around the edge stays visible.
constexpr int kShiftedView = 54;
constexpr int kStatusRow = 4;
constexpr int kMarkerRow = 5;
constexpr uint16_t kAltP = 0x1900;
constexpr int kMsgAbandon = 137;
constexpr int kMsgLastLine = 163;
constexpr int kMsgPageMenu = 164;
constexpr int kMsgNoFreePage = 165;
constexpr int kMsgNoPreviousPage = 166;
constexpr int kMsgNoNextPage = 167;

// Both ranges end below 0x100, so an extended key such as 0x1900 fails, and a key that passes fits
// the one char that type() stores.
bool typeable(uint16_t key) {
    if (key >= ' ' && key <= '~') return true;
    return eurochar_set() && key >= 31 && key <= 176;
}

// One editing session over the caller's letter, which is changed in place. text points into
// buffer, so the buffer must not be resized, nor the editor copied, while in use. The cursor's
// line is top + row, both counted from 0.
struct LetterEditor {
    LetterDefinition& letter;
    int p5, p6;
    const FieldDictionary& dictionary;
    int lines;
    int width;
    std::vector<char> buffer;
    TextLines text;
    KeyText key7;
    int page = 1;
    // Place in the chain, counted from 1, while page is the number the page is stored under: in a
    // chain 1, 3, 2, page 3 has ordinal 2.
    int ordinal = 1;
    PageLinks links;
    int top = 0, row = 0, column = 0, shift = 0;
    uint16_t ended = 0;   // the key that ended the line editor
    unsigned char* records[kFormRecords] = {};

    LetterEditor(LetterDefinition& l, int p5_handle, int p6_handle, const FieldDictionary& d, int page_lines)
        : letter(l), p5(p5_handle), p6(p6_handle), dictionary(d), lines(page_lines),
          width(l.right_margin - l.left_margin + 1),
          buffer(static_cast<size_t>(page_lines) * kPageLineStride) {
        text = TextLines{buffer.data(), lines, kPageLineChars, kPageLineStride};
        key7 = letter_key(std::string_view(l.code, 6));
        records[0] = reinterpret_cast<unsigned char*>(&letter);
        page = is_page_number(l.first_page) ? l.first_page : 1;
    }

    int k() const { return top + row; }
    char* line() const { return text.line(k()); }
    int effective() const { return effective_length(line(), kPageLineChars, width); }

    // --- screen ---
    void draw_row(int r) const {
        char shown[kWindowColumns + 1];
        const char* p = text.line(top + r);
        // With shift 54, screen cell 0 shows column 54; cells past the line's end are blank. The
        // unsigned test keeps characters above 0x7F, which a signed char would make negative and
        // so blank.
        for (int i = 0; i < kWindowColumns; ++i) {
            const int at = shift + i;
            const char ch = at < kPageLineChars ? p[at] : ' ';
            shown[i] = static_cast<unsigned char>(ch) < ' ' ? ' ' : ch;
        }
        shown[kWindowColumns] = '\0';
        write_text_at(kWindowTop + r, 1, run_settings().data_colour, shown, 0);
    }
    void draw_window() const {
        for (int r = 0; r < kWindowRows; ++r) draw_row(r);
    }
    void draw_status() const {
        const int colour = run_settings().data_colour;
        char n[12];
        std::snprintf(n, sizeof n, "%3d", ordinal);
        write_text_at(kStatusRow, 52, colour, n, 0);
        std::snprintf(n, sizeof n, "%3d", k() + 1);
        write_text_at(kStatusRow, 62, colour, n, 0);
        std::snprintf(n, sizeof n, "%3d", column + 1);
        write_text_at(kStatusRow, 74, colour, n, 0);
        set_cursor(0, kWindowTop + row, 1 + column - shift);
    }
    void draw_marker() const {
        write_text_at(kMarkerRow, 1, run_settings().prompt_colour, std::string(kWindowColumns, ' ').c_str(), 0);
        // For a width of 65 the R stands one place past the last column, at screen column 66, or
        // at 12 when shifted.
        const int at = width - shift;
        if (width < 79 && at >= 0 && at < kWindowColumns) write_text_at(kMarkerRow, 1 + at, run_settings().prompt_colour, "R", 0);
    }
    void redraw() const {
        draw_marker();
        draw_window();
    }
    void draw_form_again() const {
        draw_form();
        paint_form_values(0, 0, records);
        redraw();
    }

    // --- pages ---
    void load() {
        load_page_lines(p6, key7.c_str(), page, buffer.data(), lines, links);
        top = row = column = shift = 0;
        redraw();
    }
    void save() {
        // The links are read from storage, and a page with no neighbour on one side is written
        // into the letter as its first or last. A lone page 3 becomes both.
        const PageLinks stored = stored_page_links(p6, key7.c_str(), page);
        links = stored;
        if (stored.previous == 0) letter.first_page = static_cast<int16_t>(page);
        if (stored.next == 0) letter.last_page = static_cast<int16_t>(page);
        store_letter(p5, letter);
        store_page_lines(p6, key7.c_str(), page, buffer.data(), lines, stored);
    }
    // Page 0 means no neighbour, so a call for one beyond the chain's end does nothing.
    void relink(int n, int previous, int next) {
        if (n != 0) relink_page(p6, key7.c_str(), n, PageLinks{previous, next});
    }
    void store_empty(int n, PageLinks l) {
        std::vector<char> empty(static_cast<size_t>(lines) * kPageLineStride, ' ');
        store_page_lines(p6, key7.c_str(), n, empty.data(), lines, l);
    }

    // Hangs a blank page on the end of the chain, whichever page is on screen. With pages 1 and 2
    // in use and 3 free, page 3 is stored with links 2 and 0, page 2 then gets 1 and 3, and
    // last_page becomes 3.
    void add_page() {
        const int n = free_page_number(p6, key7.c_str());
        if (n == 0) {
            show_message_box(kMsgNoFreePage);
            return;
        }
        const int old_last = is_page_number(letter.last_page) ? letter.last_page : page;
        const PageLinks last_links = stored_page_links(p6, key7.c_str(), old_last);
        // A page is stored before a link names it: a desk killed between the
        // writes leaves an unlinked page, never a chain cut short.
        store_empty(n, PageLinks{old_last, 0});
        relink(old_last, last_links.previous, n);
        letter.last_page = static_cast<int16_t>(n);
        store_letter(p5, letter);
        page = n;
        ordinal = count_letter_pages(p6, key7.c_str());
    }
    // Puts a blank page before the one on screen, which needs the fresh links that page_menu's
    // save provides. On page 2 of 1, 2 with 3 free, page 3 gets links 1 and 2, page 1 gets 0 and
    // 3, and page 2 gets 3 and 0. ordinal stays, as the new page takes the old one's place.
    void insert_page() {
        const int n = free_page_number(p6, key7.c_str());
        if (n == 0) {
            show_message_box(kMsgNoFreePage);
            return;
        }
        const int previous = links.previous;
        store_empty(n, PageLinks{previous, page});
        if (previous != 0) {
            relink(previous, stored_page_links(p6, key7.c_str(), previous).previous, n);
        } else {
            letter.first_page = static_cast<int16_t>(n);
            store_letter(p5, letter);
        }
        relink(page, n, links.next);
        page = n;
    }
    // Joins the page's neighbours to each other: from 1, 2, 3, deleting 2 gives page 1 the next
    // link 3 and page 3 the previous link 1. A lone page is emptied, not removed, so the letter
    // keeps a page to edit.
    void delete_page() {
        if (links.previous == 0 && links.next == 0) {
            std::fill(buffer.begin(), buffer.end(), ' ');
            // The fill also wiped the zero after each line's characters; it is put back here.
            for (int n = 0; n < lines; ++n) text.line(n)[kPageLineChars] = '\0';
            store_page_lines(p6, key7.c_str(), page, buffer.data(), lines, PageLinks{});
            return;
        }
        bool letter_changed = false;
        if (links.previous != 0) {
            relink(links.previous, stored_page_links(p6, key7.c_str(), links.previous).previous, links.next);
            if (links.next == 0) {
                letter.last_page = static_cast<int16_t>(links.previous);
                letter_changed = true;
                // Only the loss of the last page lowers the ordinal; otherwise the next page moves
                // up into the same place.
                ordinal = std::max(1, ordinal - 1);
            }
        }
        if (links.next != 0) {
            relink(links.next, links.previous, stored_page_links(p6, key7.c_str(), links.next).next);
            if (links.previous == 0) {
                letter.first_page = static_cast<int16_t>(links.next);
                letter_changed = true;
            }
        }
        if (letter_changed) store_letter(p5, letter);
        // Removed only once no link names it.
        check_file_error("delete", p6, delete_record(p6, letter_page_key(key7.c_str(), page).c_str()));
        page = links.next != 0 ? links.next : links.previous;
    }
    void page_menu() {
        // Saved first, because the menu works on stored pages and load() at the end replaces the
        // buffer, even after Esc.
        save();
        for (;;) {
            const uint16_t answer = show_message_box(kMsgPageMenu);
            if (answer == keys::kEsc) break;
            // An extended key counts as no answer and the box is shown again; toupper also needs a
            // value that fits an unsigned char.
            const int a = answer < 0x100 ? std::toupper(answer) : 0;
            if (a == 'A') add_page();
            else if (a == 'I') insert_page();
            else if (a == 'D') delete_page();
            else continue;
            break;
        }
        load();
    }

    // --- line editor keys ---
    KeyResult type(uint16_t key) {
        const char ch = static_cast<char>(key);
        if (column >= effective() - 1) {
            int kk = k(), c = column;
            if (wrap_for_typing(text, &kk, &c, width, ch)) {
                draw_row(row);
                row += kk - k();
                column = c;
                apply_cursor_rules();
                draw_row(row);
            }
        }
        if (column >= kPageLineChars) return KeyResult::kStay;
        line()[column] = ch;
        draw_row(row);
        ++column;
        return KeyResult::kStay;
    }
    // Blanks the character before the cursor without moving the text to its right. From column 0
    // it first goes to the line above, but at the very start of the page it changes nothing.
    KeyResult backspace(uint16_t&) {
        --column;
        if (column < 0) {
            if (k() == 0) {
                column = 0;
                return KeyResult::kStay;
            }
            --row;
            column = width - 1;
            apply_cursor_rules();
        }
        line()[std::clamp(column, 0, kPageLineChars - 1)] = ' ';
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult tab(uint16_t&) {
        // Stops lie every 5 columns: 7 goes to 10, and 10 to 15.
        column = (column + 5) / 5 * 5;
        return KeyResult::kStay;
    }
    KeyResult back_tab(uint16_t&) {
        // 10 goes to 5 and 3 to 0. From 0 the result is -5, which the cursor rules read as width -
        // 5 on the line above.
        column = (column - 5) / 5 * 5;
        return KeyResult::kStay;
    }
    // Only moves the cursor; split_line is the action that breaks a line.
    KeyResult enter(uint16_t&) {
        column = 0;
        ++row;
        return KeyResult::kStay;
    }
    KeyResult up(uint16_t&) {
        --row;
        return KeyResult::kStay;
    }
    KeyResult down(uint16_t&) {
        ++row;
        return KeyResult::kStay;
    }
    KeyResult left(uint16_t&) {
        --column;
        return KeyResult::kStay;
    }
    KeyResult right(uint16_t&) {
        ++column;
        return KeyResult::kStay;
    }
    KeyResult home(uint16_t&) {
        top = row = column = 0;
        shift = 0;
        redraw();
        return KeyResult::kStay;
    }
    KeyResult end(uint16_t&) {
        column = 0;
        row = kWindowRows - 1;
        return KeyResult::kStay;
    }
    KeyResult window_top(uint16_t&) {
        row = 0;
        return KeyResult::kStay;
    }
    KeyResult page_down(uint16_t&) {
        // The last window is a full one: with 60 lines, a move from top 40 stops at 45. The row on
        // screen stays the same.
        top = std::min(top + kWindowRows, lines - kWindowRows);
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult page_up(uint16_t&) {
        top = std::max(top - kWindowRows, 0);
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult last_text_line(uint16_t&) {
        int n = lines - 1;
        while (n > 0 && std::all_of(text.line(n), text.line(n) + kWindowColumns, [](char c) { return c == ' ' || c == '\0'; }))
            --n;
        top = std::clamp(n - 5, 0, lines - kWindowRows);
        row = n - top;
        column = 0;
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult insert_char(uint16_t&) {
        text.insert_blank(k(), std::min(column, kPageLineChars - 1));
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult delete_char(uint16_t&) {
        text.delete_char(k(), std::min(column, kPageLineChars - 1));
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult delete_line(uint16_t&) {
        text.delete_line(k());
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult insert_line(uint16_t&) {
        if (text.insert_line(k())) draw_window();
        return KeyResult::kStay;
    }
    KeyResult split_line(uint16_t&) {
        if (k() >= lines - 2) return KeyResult::kStay;
        text.insert_line(k() + 1);
        const int from = std::min(column, kPageLineChars);
        std::memcpy(text.line(k() + 1), line() + from, static_cast<size_t>(kPageLineChars - from));
        std::memset(line() + from, ' ', static_cast<size_t>(kPageLineChars - from));
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult centre(uint16_t&) {
        centre_line(text, k(), width);
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult reflow(uint16_t&) {
        if (!reflow_paragraph(text, k(), width)) show_text_box("The paragraph does not fit on this page: it is left as it was");
        draw_window();
        return KeyResult::kStay;
    }
    KeyResult fill(uint16_t&) {
        const uint16_t with = get_key();
        if (!typeable(with)) return KeyResult::kStay;
        for (int c = column; c < std::min(width, kPageLineChars); ++c) line()[c] = static_cast<char>(with);
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult insert_field(uint16_t&) {
        const int n = pick_dictionary_field(dictionary, 1, dictionary.field_count, 0,
                                            join_path(run_settings().data_dir, kContactDictionaryFile), true);
        redraw();
        if (n <= 0) return KeyResult::kStay;
        char reference[8];
        const int length = std::snprintf(reference, sizeof reference, "[%d]", n);
        // The reference is written over the text, and only if all of it fits: with width 65, [12]
        // can start at column 61 but not at 62, where nothing is written.
        if (column + length < width + 1 && column + length <= kPageLineChars) std::memcpy(line() + column, reference, static_cast<size_t>(length));
        draw_row(row);
        return KeyResult::kStay;
    }
    KeyResult help(uint16_t&) {
        const FormDefinition* form = current_form();
        if (form != nullptr) {
            char id[kFormHelpIdWidth + 1] = {};
            std::memcpy(id, form->help_ids[0], kFormHelpIdWidth);
            show_help(id);
        }
        return KeyResult::kStay;
    }
    // Leaving only ends edit_lines; run_letter_editor reads the key kept in ended and does the
    // save and the move.
    KeyResult previous_page(uint16_t& key) {
        if (links.previous == 0) {
            show_message_box(kMsgNoPreviousPage);
            return KeyResult::kStay;
        }
        ended = key;
        return KeyResult::kLeave;
    }
    KeyResult next_page(uint16_t& key) {
        if (links.next == 0) {
            show_message_box(kMsgNoNextPage);
            return KeyResult::kStay;
        }
        // A chain longer than a letter may be loops back on itself.
        if (ordinal >= kLastLetterPage) {
            show_text_box("The pages of this letter run past 99: the chain is not followed further");
            return KeyResult::kStay;
        }
        ended = key;
        return KeyResult::kLeave;
    }
    KeyResult finish(uint16_t& key) {
        ended = key;
        return KeyResult::kLeave;
    }
    KeyResult abandon(uint16_t& key) {
        const uint16_t answer = show_message_box(kMsgAbandon);
        if (answer != 'Y' && answer != 'y') return KeyResult::kStay;
        ended = key;
        return KeyResult::kLeave;
    }

    // The cursor rules, in their order.
    void apply_cursor_rules() {
        // Columns are settled before rows, because a column past either end changes the row.
        if (shift > 0 && column < shift) {
            shift = 0;
            redraw();
        }
        // Shifts only when the line itself reaches past the cursor; a cursor beyond its end is
        // left to the rule that starts the next row. Column 80 of a 100-column line then shows at
        // screen column 27.
        if (shift == 0 && column > 77 && effective() > 78 && effective() > column) {
            shift = kShiftedView;
            redraw();
        }
        // Left of the line means the end of the one above: -1 with a width of 65 becomes 64. A
        // width over 78 needs the shifted view to show that end.
        if (column < 0) {
            column += width;
            --row;
            if (width > 78) {
                shift = kShiftedView;
                redraw();
            }
        }
        // With 65 usable columns, column 65 is past the end and becomes column 0 of the next row,
        // which may lie below the window.
        if (column > effective() - 1) {
            column = 0;
            if (shift != 0) {
                shift = 0;
                redraw();
            }
            ++row;
        }
        // Below the window the text scrolls by one line, or on the page's last window the message
        // is shown; either way the cursor rests on the bottom row, 14.
        if (row >= kWindowRows) {
            if (top + kWindowRows < lines) {
                ++top;
                draw_window();
            } else if (row > kWindowRows - 1) {
                show_message_box(kMsgLastLine);
            }
            row = kWindowRows - 1;
        }
        if (row < 0) {
            if (top > 0) {
                --top;
                draw_window();
            }
            row = 0;
        }
        column = std::clamp(column, 0, kPageLineChars - 1);
    }
};

template <auto Action>
constexpr auto act = member_action<LetterEditor, Action>;

// Alt-P and F10 share finish, and run_letter_editor tells them apart by the key kept in ended.
constexpr KeyRow<LetterEditor> kEditorKeys[] = {
    {.key = keys::kBackspace, .action = act<&LetterEditor::backspace>},
    {.key = keys::kTab, .action = act<&LetterEditor::tab>},
    {.key = keys::kShiftTab, .action = act<&LetterEditor::back_tab>},
    {.key = keys::kEnter, .action = act<&LetterEditor::enter>},
    {.key = keys::kUp, .action = act<&LetterEditor::up>},
    {.key = keys::kDown, .action = act<&LetterEditor::down>},
    {.key = keys::kLeft, .action = act<&LetterEditor::left>},
    {.key = keys::kRight, .action = act<&LetterEditor::right>},
    {.key = keys::kHome, .action = act<&LetterEditor::home>},
    {.key = keys::kEnd, .action = act<&LetterEditor::end>},
    {.key = keys::kAltT, .action = act<&LetterEditor::window_top>},
    {.key = keys::kPgDn, .action = act<&LetterEditor::page_down>},
    {.key = keys::kPgUp, .action = act<&LetterEditor::page_up>},
    {.key = keys::kAltL, .action = act<&LetterEditor::last_text_line>},
    {.key = keys::kIns, .action = act<&LetterEditor::insert_char>},
    {.key = keys::kDel, .action = act<&LetterEditor::delete_char>},
    {.key = keys::kF2, .action = act<&LetterEditor::delete_line>},
    {.key = keys::kF4, .action = act<&LetterEditor::insert_line>},
    {.key = keys::kAltS, .action = act<&LetterEditor::split_line>},
    {.key = keys::kAltC, .action = act<&LetterEditor::centre>},
    {.key = keys::kAltJ, .action = act<&LetterEditor::reflow>},
    {.key = keys::kF6, .action = act<&LetterEditor::reflow>},
    {.key = keys::kF3, .action = act<&LetterEditor::fill>},
    {.key = keys::kF7, .action = act<&LetterEditor::insert_field>},
    {.key = keys::kF1, .action = act<&LetterEditor::help>},
    {.key = keys::kF8, .action = act<&LetterEditor::previous_page>},
    {.key = keys::kF9, .action = act<&LetterEditor::next_page>},
    {.key = kAltP, .action = act<&LetterEditor::finish>},
    {.key = keys::kF10, .action = act<&LetterEditor::finish>},
    {.key = keys::kEsc, .action = act<&LetterEditor::abandon>},
};

// The keys named here leave the line editor or only show a box, so the cursor has not moved.
bool rules_after(uint16_t key) {
    return key != keys::kF1 && key != keys::kF8 && key != keys::kF9 && key != kAltP && key != keys::kF10 &&
           key != keys::kEsc;
}

// One run of the line editor: the key that ended it.
uint16_t edit_lines(LetterEditor& e) {
    e.ended = 0;
    for (;;) {
        e.draw_status();
        uint16_t key = get_key();
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        KeyResult r = dispatch_key<LetterEditor>(e, kEditorKeys, key);
        // A key becomes text only when no row of the table has claimed it.
        if (r == KeyResult::kNotMine && typeable(key)) r = e.type(key);
        if (r == KeyResult::kLeave) return e.ended;
        if (rules_after(key)) e.apply_cursor_rules();
    }
}

}  // namespace

// Gives F10 when the letter was saved and ended, Esc when it was abandoned or the form could not
// be read, and 0 for a page length outside 16 to kMostPageLines. That check comes before the
// editor is built, because its buffer is sized from lines.
uint16_t run_letter_editor(LetterDefinition& letter, int p5, int p6, int control_handle,
                           const FieldDictionary& dictionary, int lines) {
    if (lines < kWindowRows + 1 || lines > kMostPageLines) return 0;
    LetterEditor e(letter, p5, p6, dictionary, lines);
    if (read_dialog_form(control_handle, "OPFM21") != 0) return keys::kEsc;
    e.draw_form_again();
    e.load();
    for (;;) {
        const uint16_t key = edit_lines(e);
        if (key == kAltP) {
            e.page_menu();
        } else if (key == keys::kF8) {
            // save() stores under the present page number and refreshes links, so it must come
            // before page changes and before links.previous is read.
            e.save();
            e.page = e.links.previous;
            e.ordinal = std::max(1, e.ordinal - 1);
            e.load();
        } else if (key == keys::kF9) {
            e.save();
            e.page = e.links.next;
            ++e.ordinal;
            e.load();
        } else if (key == keys::kF10) {
            e.save();
            return key;
        } else {
            // Only Esc is left: the page on screen goes unsaved, but what earlier page moves or
            // the menu stored stays.
            return keys::kEsc;
        }
    }
}
