// The search's lettered list: the records of one key path from the start
// the criteria give, pages (17, or the style's) with a history of page
// starts for PgUp, and the range test that decides where the listing ends.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/picklist/lettered_pager.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/selection/hand_pick.h"
#include "tasks/selection/start_key.h"

namespace {

constexpr int kHistory = 10;
constexpr int kHeadingRow = 4;
constexpr int kLastRow = 20;
// Rows 4 to 20 give 17 lines; this sizes the id table of ListState, so a page must not hold more
// lines than this.
constexpr int kMaxPageLines = kLastRow - kHeadingRow + 1;
constexpr size_t kClearedBytes = 1198;

void clear_page(const PickListStyle& style) { clear_area(style.first_row, 1, kLastRow, 78); }

// Copied bytewise because a column's offset in the record need not be aligned for a double.
double stored_double(const unsigned char* at) {
    double v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Where a column's value may be read; false when the layout points
// outside the record buffer.
bool column_fits(const PickListLayout& layout, int c) {
    // The 2 skips the bytes before the fields. The extra 20 covers a phone, which is read up to 20
    // characters whatever the column's width: offset 100 and width 5 need a buffer of at least 127
    // bytes.
    return 2u + layout.offsets[c] + layout.widths[c] + 20u <= kRecordBufferSize;
}

std::string column_text(const PickListLayout& layout, int c, const unsigned char* record, bool company,
                        const PickListStyle& style) {
    const unsigned char* value = record + 2 + layout.offsets[c];
    const int width = layout.widths[c];
    const char* text = reinterpret_cast<const char*>(value);
    char out[96];
    switch (layout.types[c]) {
        case kNumeric:
        case kDollar:
        case kPercent: return format_number(width, layout.decimals[c], stored_double(value));
        case kDate: return format_date(text);
        case kPhone: {
            const char* country = company ? reinterpret_cast<const CompanyRecord*>(record)->country
                                          : reinterpret_cast<const ContactRecord*>(record)->country;
            // A country that is blank, empty, US or CN takes the national form; any other prints
            // the phone as stored, cut and padded to 20 characters, left-aligned for companies and
            // right-aligned for contacts.
            const bool national = style.national_phones || std::memcmp(country, "  ", 2) == 0 ||
                                  std::memcmp(country, "US", 2) == 0 || std::memcmp(country, "CN", 2) == 0 ||
                                  (country[0] == '\0' && country[1] == '\0');
            if (national) return format_phone(text);
            std::snprintf(out, sizeof out, company ? "%-20.20s" : "%20.20s", text);
            return out;
        }
        case kTime: std::snprintf(out, sizeof out, "%2.2s:%2.2s", text, text + 2); return out;
        default: {
            // The cap keeps the text within `out`. Text that ends early is padded on the left:
            // "ABC" in a column of width 10 gets seven blanks before it.
            const int w = width > 80 ? 80 : width;
            std::snprintf(out, sizeof out, "%*.*s", w, w, text);
            return out;
        }
    }
}

// The page being shown. `lines` is both the count of lines shown and the index of the next one;
// `ids` keeps each line's record id, since the record buffer is overwritten by every read.
struct ListState {
    int lines = 0;
    bool listed_before = false;
    char ids[kMaxPageLines][kRecordIdSize] = {};
    PageStarts starts{kHistory};
};

void show_line(ListState& st, const unsigned char* record, const PickListLayout& layout, bool company,
               const PickListStyle& style) {
    std::string line;
    for (int c = 0; c < kPickColumns; ++c)
        if (layout.widths[c] != 0 && column_fits(layout, c))
            line += " " + column_text(layout, c, record, company, style);
    show_lettered_line(style.first_row + st.lines, st.lines, line);
    std::memcpy(st.ids[st.lines], record + kRecordNumberOffset, kRecordIdSize);
    ++st.lines;
    st.listed_before = true;
}

// Back one page: the walk starts again at the previous page's first key
// (the first page's when there is none), which is pushed again when shown.
void previous_page(int data_handle, int key_path, ListState& st, const PickListStyle& style) {
    const std::string key = st.starts.back("");
    check_file_error("key start", data_handle, start_read(data_handle, static_cast<int16_t>(key_path), key.c_str()));
    clear_page(style);
    // With no lines counted, the next record shown goes to the first row and its key is pushed as
    // the page's start.
    st.lines = 0;
}

}  // namespace


// Compares only the first `length` characters, and relies on keys arriving in ascending order to
// end a range. For "SM" under kStartEQ, SMITH passes and SNOW ends the listing; under kStartGT,
// SMITH is passed over and SNOW passes. `key` must be terminated and `value` must hold `length`
// characters.
int test_key_in_range(const SearchCriteria& criteria, const char* key, const char* value, int length) {
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    const int cmp = std::strncmp(key, value, n);
    const bool found = std::strstr(key, std::string(value, n).c_str()) != nullptr;
    bool passes = false;
    switch (criteria.test) {
        case kStartPM:
        case kStartEQ: passes = cmp == 0; break;
        // Keys that differ can lie on both sides of the equal ones, so a match is passed over and
        // never ends the range.
        case kStartNE: return cmp != 0 ? 0 : 1;
        case kStartLT: passes = cmp < 0; break;
        case kStartGT:
            if (cmp == 0) return 1;
            passes = cmp > 0;
            break;
        case kStartLE: passes = cmp <= 0; break;
        case kStartGE: passes = cmp >= 0; break;
        // The text may stand anywhere in a key, so key order says nothing about later keys and the
        // whole path is walked.
        case kStartNF: return found ? 1 : 0;
        case kStartSF: return found ? 0 : 1;
        default: return 0;
    }
    return passes ? 0 : 2;
}

void pick_list_by_key(int data_handle, unsigned char* record, char* id, const SearchCriteria& criteria,
                      const PickListLayout& layout, bool company, const PickListStyle& given) {
    PickListStyle style = given;
    if (style.heading != nullptr && style.first_row <= kHeadingRow) style.first_row = kHeadingRow + 1;
    // A heading moves the first line to row 5, so the default 17 lines become 16, rows 5 to 20.
    if (style.page_lines < 1 || style.page_lines > kLastRow - style.first_row + 1)
        style.page_lines = kLastRow - style.first_row + 1;
    clear_area(kHeadingRow, 1, kLastRow, 78);
    if (style.heading != nullptr) {
        char heading[81];
        std::snprintf(heading, sizeof heading, "%.80s", style.heading);
        write_text_at(kHeadingRow, 1, run_settings().prompt_colour, heading, 0);
    }
    const int key_path = criteria.key_and_value[0] - '0';
    const char* value = criteria.key_and_value + 1;
    const int n = static_cast<int>(std::strlen(value));
    StartKey start{};
    start.start_test = criteria.test;
    start.key_number = criteria.key_and_value[0];
    std::snprintf(start.start_value, sizeof start.start_value, "%s", value);
    if (start_at_start_key(data_handle, start, check_file_error) == kStartKeyOutsideSetup) return;

    const size_t owner = company ? offsetof(CompanyRecord, owner) : offsetof(ContactRecord, owner);
    ListState st;
    int picked = -1;
    bool ended = false;   // by Esc or a pick
    for (;;) {
        for (;;) {
            // Asked before the next read, so no record is fetched and then lost while the user
            // decides.
            if (pager_pause_due(st.lines, style.page_lines)) {
                const PagerReply reply = ask_at_pause(kMsgListPause, st.lines);
                if (reply.answer == PagerAnswer::kStop || reply.answer == PagerAnswer::kChosen) {
                    picked = reply.line;
                    ended = true;
                    break;
                }
                if (reply.answer == PagerAnswer::kBack) {
                    previous_page(data_handle, key_path, st, style);
                } else if (st.lines == style.page_lines) {
                    clear_page(style);
                    st.lines = 0;
                }
            }
            if (read_forward(data_handle, 0, record, kRecordBufferSize) != 0) break;
            char stored[kKeyBufferSize + 1] = {};
            read_key(data_handle, stored);
            // Comes before the range test, so a record without rights is passed over even beyond
            // the range; the next permitted one ends the listing.
            if (!(style.viewable_records ? can_view_record(record, owner) : can_change_record(record, owner))) continue;
            // The range test sees an upper-cased copy, while `stored` keeps the exact key for
            // restarting the page. The criteria's value is not upper-cased here.
            char key[kKeyBufferSize + 1];
            for (size_t i = 0; i < sizeof key; ++i)
                key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(stored[i])));
            const int range = test_key_in_range(criteria, key, value, n);
            if (range == 1) continue;
            if (range == 2) break;
            if (st.lines == 0) st.starts.push(stored);
            show_line(st, record, layout, company, style);
        }
        if (ended) break;
        // Reached with an empty page either because nothing passed at all, or because the last
        // full page was cleared and no further record followed; listed_before tells the two apart.
        if (st.lines == 0) {
            show_message_box(st.listed_before ? kMsgPressAnyKey : kMsgNothingFound);
            break;
        }
        const PagerReply reply = ask_at_end(kMsgListEndChoose, st.lines);
        picked = reply.line;
        if (reply.answer != PagerAnswer::kBack) break;
        previous_page(data_handle, key_path, st, style);
    }
    // Leaves the first 2 bytes and blanks the rest up to byte 1200, so the last record read does
    // not show up when the caller repaints its form from this buffer.
    std::memset(record + 2, 0, kClearedBytes);
    // Without a pick, `id` keeps what the caller put there, which pick_by_hand tests for blank.
    if (picked >= 0 && id != nullptr) std::memcpy(id, st.ids[picked], kRecordIdSize);
}
