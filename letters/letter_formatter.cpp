// The page loop and the line builder of the built-in formatter. A control
// word inside the output line is one marker byte (1 + its index in the
// code list); the width W counts the visible columns plus one per marker,
// so wrapping and justification see the markers as zero-width.
#include "letters/letter_formatter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "letters/letter_messages.h"
#include "lib/records/output_records.h"
#include "lib/output/report_output.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr char kEndMark[] = "[end]";
constexpr size_t kEndMarkLength = sizeof kEndMark - 1;
constexpr size_t kPageTextLimit = kLetterPageTextEnd - offsetof(LetterPage, text);
// The line buffer: a line of the widest width, one character past it, a
// whole reference's text and every marker of the line, so that no text is
// lost before the line wraps.
constexpr size_t kLineRoom = kOutputLineSize + kReferenceSize + kMaxLineControlWords;

bool control_string_empty(int n) {
    const char* s = run_settings().output.control_strings[n];
    for (int i = 0; i < kControlStringSize && s[i] != '\0'; ++i)
        if (s[i] != ' ') return false;
    return true;
}

bool to_printer_port() {
    const char d = run_settings().output.destination;
    return d >= '1' && d <= '3';
}

bool is_marker(char c) { return c >= 1 && c <= kMaxLineControlWords; }

void write_blanks(int count) {
    if (count <= 0) return;
    const std::string blanks(static_cast<size_t>(count), ' ');
    output_text(blanks.c_str());
}

// Step 2 of the page loop: the page's text ends at its "[end]" line, or
// after lines-per-page lines, where the mark is written.
void mark_page_end(LetterPage& page, int lines_per_page) {
    page.text[sizeof page.text - 1] = '\0';
    size_t at = 0;
    for (int line = 0; line < lines_per_page && at < kPageTextLimit; ++line) {
        const char* text = page.text + at;
        if (std::strstr(text, kEndMark) || std::strstr(text, "[END]")) return;
        at += std::strlen(text) + 1;
    }
    at = std::min(at, kPageTextLimit);
    std::memcpy(page.text + at, kEndMark, kEndMarkLength);
}

class PageFormatter {
public:
    PageFormatter(const FieldDictionary& dictionary, const LetterLayout& layout, ControlWordState& state,
                  const FieldRef* table)
        : dictionary_(dictionary), layout_(layout), state_(state), table_(table) {
        width_ = base_width();
    }

    int run(const char* text, size_t size);

private:
    int base_width() const { return layout_.right_margin + 1 - layout_.left_margin; }
    void append(char c) {
        // A byte of the text that would read as a marker is printed as a blank.
        if (len_ < kLineRoom - 1) line_[len_++] = is_marker(c) ? ' ' : c;
    }
    void append_text(const char* text) {
        for (; *text; ++text) append(*text);
    }
    int take_character(char c, char next);
    bool blank_within_width() const;
    bool ready_to_print(char c) const;
    void end_reference();
    void wrap();
    void justify(char c, char next);
    int print_line();
    bool next_line();

    const FieldDictionary& dictionary_;
    const LetterLayout& layout_;
    ControlWordState& state_;
    const FieldRef* table_;

    char line_[kLineRoom] = {};
    size_t len_ = 0;
    int width_ = 0;
    char carried_[kLineRoom] = {};
    size_t carried_len_ = 0;
    char reference_[kReferenceSize] = {};
    size_t reference_len_ = 0;
    bool in_reference_ = false;
    bool flush_ = false;
    bool wrapped_ = false;
    bool suppress_ = false;
    bool underline_ = false;
    char previous_ = 0;
    int lines_ = 0;
};

int PageFormatter::run(const char* text, size_t size) {
    RunSettings& rs = run_settings();
    for (size_t p = 0; p < size; ++p) {
        if (key_available()) {
            get_key();
            if (letter_message(kMsgKeyWhilePrinting) == keys::kEsc || layout_.any_key_stops) rs.esc_flag = 1;
        }
        if (rs.esc_flag) return 1;
        const char c = text[p];
        const char next = p + 1 < size ? text[p + 1] : '\0';
        if (take_character(c, next) != 0) return 1;
        // Text carried from a line that had to end here, or still longer
        // than W (a long field), is printed before the next character.
        const bool ends_here = flush_;
        while (ready_to_print(c)) {
            wrap();
            justify(c, next);
            if (print_line() != 0) return 1;
            if (!next_line()) return 0;
            flush_ = ends_here && len_ > 0;
        }
        previous_ = c;
    }
    return 0;
}

// Step 2: one character of the page text; 1 when the text is broken.
int PageFormatter::take_character(char c, char next) {
    if (c == '\0') {
        if (in_reference_) {
            letter_message(kMsgLineEndsInReference);
            return 1;
        }
        if (next == '\0' || previous_ == '\0' || next == ' ' || (!state_.justify && !wrapped_)) flush_ = true;
        else if (len_ > 0) append(' ');
        return 0;
    }
    if (c == '[') {
        if (in_reference_) {
            letter_message(kMsgBracketInReference);
            return 1;
        }
        in_reference_ = true;
        reference_len_ = 0;
        std::memset(reference_, 0, sizeof reference_);
        return 0;
    }
    if (c == ']' && in_reference_) {
        end_reference();
        return 0;
    }
    if (wrapped_ && len_ == 0 && c == ' ') return 0;
    if (in_reference_) {
        if (reference_len_ < kReferenceSize - 1) reference_[reference_len_++] = c;
    } else {
        append(c);
    }
    return 0;
}

void PageFormatter::end_reference() {
    in_reference_ = false;
    if (resolve_letter_reference(reference_, state_, dictionary_, table_, &suppress_, layout_.syntax) == 0) {
        if (len_ < kLineRoom - 1) {
            line_[len_++] = static_cast<char>(state_.count + 1);
            ++state_.count;
            ++width_;
        }
        return;
    }
    if (std::strcmp(reference_, "END") == 0) {
        lines_ = layout_.lines_per_page;
        flush_ = true;
        return;
    }
    append_text(reference_);
}

bool PageFormatter::blank_within_width() const {
    for (size_t i = 0; i < len_ && i <= static_cast<size_t>(width_); ++i)
        if (line_[i] == ' ') return true;
    return false;
}

// Step 3: a line is printed when it must end here or has grown past W. A
// word longer than the width with no blank before the margin is printed
// whole: the line waits for the blank after it.
bool PageFormatter::ready_to_print(char c) const {
    if (flush_) return true;
    if (len_ <= static_cast<size_t>(width_)) return false;
    return blank_within_width() || c == ' ';
}

// Step 4: a line longer than W ends at its last blank within W (or at the
// blank that ended an overlong word); the rest is carried to the next line.
void PageFormatter::wrap() {
    carried_len_ = 0;
    wrapped_ = len_ > static_cast<size_t>(width_);
    if (!wrapped_) return;
    size_t cut = len_;
    for (size_t i = std::min(len_ - 1, static_cast<size_t>(width_)) + 1; i-- > 0;) {
        if (line_[i] == ' ') {
            cut = i;
            break;
        }
    }
    if (cut == len_ && line_[len_ - 1] == ' ') cut = len_ - 1;
    if (cut == len_) return;
    carried_len_ = len_ - cut - 1;
    std::memcpy(carried_, line_ + cut + 1, carried_len_);
    len_ = cut;
    for (size_t k = 0; k < carried_len_; ++k)
        if (is_marker(carried_[k])) --width_;
}

// Step 5: a wrapped line, or one inside a run of text, is widened to W.
void PageFormatter::justify(char c, char next) {
    if (!state_.justify || !((c != '\0' && next != '\0') || wrapped_)) return;
    line_[len_] = '\0';
    const char* start = line_;
    while (*start == ' ') ++start;
    char out[kLineRoom];
    justify_text(start, width_, out, sizeof out);
    len_ = std::min(std::strlen(out), kLineRoom - 1);
    std::memcpy(line_, out, len_);
}

// Step 6: the margin, the text with each marker's printer string, the
// printer check and the line end; a suppressed line sends nothing.
int PageFormatter::print_line() {
    if (!suppress_) {
        if (layout_.left_margin != 0 && control_string_empty(kStringLeftMargin)) {
            if (underline_) send_printer_string(kStringUnderlineOff);
            write_blanks(layout_.left_margin - 1);
            if (underline_) send_printer_string(kStringUnderlineOn);
        }
        std::string text;
        for (size_t i = 0; i < len_; ++i) {
            if (!is_marker(line_[i])) {
                text += line_[i];
                continue;
            }
            output_text(text.c_str());
            text.clear();
            const int s = control_word_string(state_.codes[line_[i] - 1]);
            if (s < 0) continue;
            send_printer_string(s);
            if (s == kStringUnderlineOn) underline_ = true;
            if (s == kStringUnderlineOff) underline_ = false;
        }
        if (check_printer_ready() == 27) {
            run_settings().esc_flag = 1;
            return 1;
        }
        output_line(text.c_str());
        return 0;
    }
    if (check_printer_ready() == 27) {
        run_settings().esc_flag = 1;
        return 1;
    }
    return 0;
}

// Step 7: the carried text starts the next line, its markers numbered
// from 1. false when the page has its lines.
bool PageFormatter::next_line() {
    std::memcpy(line_, carried_, carried_len_);
    len_ = carried_len_;
    carried_len_ = 0;
    if (++lines_ >= layout_.lines_per_page) return false;
    flush_ = false;
    suppress_ = false;
    width_ = base_width();
    int16_t old_codes[kMaxLineControlWords];
    std::memcpy(old_codes, state_.codes, sizeof old_codes);
    int count = 0;
    for (size_t i = 0; i < len_; ++i) {
        if (!is_marker(line_[i])) continue;
        state_.codes[count] = old_codes[line_[i] - 1];
        line_[i] = static_cast<char>(++count);
        ++width_;
    }
    state_.count = count;
    return true;
}

}  // namespace

bool letter_margins_usable(const char* code, int left_margin, int right_margin) {
    if (left_margin >= 0 && left_margin <= right_margin && right_margin + 1 - left_margin <= kLongestLetterLine)
        return true;
    std::string name(code, strnlen(code, 6));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string text = "The margins of letter " + name + " (" +
                             std::to_string(left_margin) + " to " + std::to_string(right_margin) +
                             ") do not give a line of 1 to " + std::to_string(kLongestLetterLine) + " columns";
    letter_note(text.c_str());
    return false;
}

void set_letter_margins(int left_margin, int right_margin) {
    send_printer_string(kStringMarginStart);
    if (control_string_empty(kStringLeftMargin)) return;
    write_blanks(left_margin);
    send_printer_string(kStringLeftMargin);
    write_blanks(right_margin - left_margin);
    send_printer_string(kStringRightMargin);
}

int format_letter_page(const char* text, size_t size, const FieldDictionary& dictionary, const LetterLayout& layout,
                       ControlWordState& state, const FieldRef* table) {
    PageFormatter formatter(dictionary, layout, state, table);
    return formatter.run(text, size);
}

int print_letter_pages(LetterPage& page, int page_file, FieldRef* table, FieldDictionary& dictionary,
                       const LetterLayout& layout, ControlWordState& state) {
    RunSettings& rs = run_settings();
    int32_t page_counter = 1;
    bind_counter_field(table, kFieldPageNumber, &page_counter);
    state.justify = 0;
    int result = 0;
    int number = layout.first_page;
    // Page numbers run 1 to 99: a chain that visits more pages loops.
    for (int visited = 1; number != 0; ++visited) {
        const int16_t st = visited > kLastLetterPage ? int16_t{4}
                                                     : check_file_error("read", page_file,
                                                                        read_letter_page(page_file, layout.key, number, page));
        if (st != 0) {
            letter_message(kMsgPageMissing);
            rs.esc_flag = 1;
            result = kLetterBroken;
            break;
        }
        mark_page_end(page, layout.lines_per_page);
        if (rs.esc_flag) break;
        std::memset(state.codes, 0, sizeof state.codes);
        state.count = 0;
        std::memset(state.toggles, 0, sizeof state.toggles);
        if (format_letter_page(page.text, sizeof page.text, dictionary, layout, state, table) != 0) {
            // Esc stopped it; else its text broke off (messages 175, 176).
            result = rs.esc_flag ? kLetterStopped : kLetterBroken;
            break;
        }
        number = page.next_page;
        if (number != 0) {
            send_printer_string(kStringPageEnd);
            if (layout.sheet_feed && to_printer_port() && letter_message(kMsgNextSheet) == keys::kEsc) {
                rs.esc_flag = 1;
                result = kLetterStopped;
                break;
            }
        }
        ++page_counter;
    }
    bind_counter_field(table, kFieldPageNumber, nullptr);
    return result;
}
