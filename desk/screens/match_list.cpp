// The desk's match list: testing a record against the find criteria, one
// lettered line per match, and the paging with its history of page starts.
#include "desk/screens/match_list.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "desk/screens/screen_pages.h"
#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/records/condition_records.h"
#include "tasks/selection/condition_evaluation.h"

namespace {

// The heading stands on row 4 and the lettered lines run from row 5 to at most row 20. The
// searching note on row 22 lies outside the area the list clears, so it stays when a page is
// restarted.
constexpr int kListTop = 4;
constexpr int kFirstLineRow = 5;
constexpr int kListBottom = 20;
constexpr int kSearchRow = 22;
constexpr int kTurnColumn = 15;
constexpr int kSkipsBeforeNote = 10;
// Bytes 0 to 11 of the caller's record survive the clearing at the end of show_match_list, so a
// run without a choice leaves them as they were.
constexpr size_t kClearedFrom = 12;
constexpr char kTurns[] = "|/-\\";
constexpr int kScreenWidthCap = 80;
// Keeps a text comparison inside second_value, which holds 32 bytes.
constexpr size_t kSecondTextChars = 30;

// Where the two sides differ: the file slot and the record offsets of the owner and the country.
struct SideFiles {
    int slot;
    size_t owner_at;
    size_t country_at;
};

SideFiles side_files(DeskSide side) {
    if (side == DeskSide::kCompanies)
        return {kDeskCompanies, kCompanyOwnerAt, offsetof(CompanyRecord, country)};
    return {kDeskContacts, kContactOwnerAt, offsetof(ContactRecord, country)};
}

// Copied out with memcpy because a field can start at any byte of the record, aligned or not. A
// tiny integer is one unsigned byte, 0 to 255; types other than the two integers are read as an
// 8-byte double.
double stored_number(const unsigned char* at, int type) {
    if (type == kInteger) {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    if (type == kTinyInteger) return *at;
    double v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The range test relies on the field type codes from kNumeric to kPercent standing next to each
// other.
bool is_number(int type) { return type == kInteger || type == kTinyInteger || (type >= kNumeric && type <= kPercent); }

// Blank (or empty) text becomes `width` blanks.
std::string as_compared(const unsigned char* text, size_t width) {
    // Takes exactly width bytes whether or not a NUL comes earlier, so the caller must have that
    // many readable. "AB" and a NUL-filled rest at width 5 gives "AB" and three blanks, equal to a
    // blank-padded field.
    std::string s(reinterpret_cast<const char*>(text), width);
    for (char& ch : s)
        if (ch == '\0') ch = ' ';
    return s;
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string trimmed(std::string s) {
    // Cuts trailing blanks and keeps leading ones; text of blanks alone becomes empty.
    const size_t end = s.find_last_not_of(' ');
    s.resize(end == std::string::npos ? 0 : end + 1);
    return s;
}

// The second test on a field that is not a key: true when it passes.
bool second_test_passes(const unsigned char* record, const FindCriteria& c) {
    const int type = c.second_type;
    // A missing length counts as one byte, so the comparison has something to look at.
    const size_t length = static_cast<size_t>(c.second_length > 0 ? c.second_length : 1);
    const size_t at = 2u + static_cast<size_t>(c.second_offset);
    // A field that would run past the record buffer fails the test instead of being read.
    if (at + field_value_size(type, length) > kRecordBufferSize) return false;
    const unsigned char* field = record + at;
    int cmp = 0;
    bool found = false;
    if (is_number(type)) {
        const double f = stored_number(field, type);
        double v;
        std::memcpy(&v, c.second_value, sizeof v);
        cmp = f < v ? -1 : (f > v ? 1 : 0);
    } else {
        const bool fixed = type == kDate || type == kTime;
        // Dates and times compare over their fixed size. Other text takes at most 30 characters of
        // the value, while the stored field is taken at full length so that the search for
        // contained text covers it all.
        const size_t n = type == kDate ? kDateSize : (type == kTime ? kTimeSize : std::min(length, kSecondTextChars));
        std::string value = as_compared(c.second_value, n);
        const std::string stored = as_compared(field, fixed ? n : length);
        if (!fixed) {
            // EQ and NE keep the padding, so "SMITH" in a 10-character field does not equal
            // "SMITHSON". The other tests compare as far as the typed text, where the same two
            // give cmp 0.
            if (c.second_test != kTestEQ && c.second_test != kTestNE) value = trimmed(value);
            // A blank value is widened to the whole field. Trimmed to nothing it would compare
            // zero characters and match any field.
            if (trimmed(value).empty()) value.assign(length, ' ');
        }
        // value is no longer than stored here, and neither contains a NUL after as_compared, so
        // the comparison covers the full length of the value.
        cmp = strncasecmp(stored.c_str(), value.c_str(), value.size());
        found = upper(stored).find(upper(trimmed(value))) != std::string::npos;
    }
    return comparison_holds(c.second_test, cmp, found);
}

std::string column_text(const PickListLayout& layout, int c, const unsigned char* record, const char* country) {
    const unsigned char* value = record + 2 + layout.offsets[c];
    // The cap of 80 keeps a padded column inside the 128 bytes of out.
    const int width = std::min<int>(layout.widths[c], kScreenWidthCap);
    const char* text = reinterpret_cast<const char*>(value);
    char out[128];
    switch (layout.types[c]) {
        case kNumeric:
        case kDollar:
        case kPercent: return format_number(width, layout.decimals[c], stored_number(value, layout.types[c]));
        case kDate: return std::string(format_date(text)).substr(0, static_cast<size_t>(width));
        case kPhone:
            // An international number is printed as stored, in 20 characters; others go through
            // format_phone. Both are then cut to the column width.
            if (international_country(country)) std::snprintf(out, sizeof out, "%-20.20s", text);
            else std::snprintf(out, sizeof out, "%s", format_phone(text));
            return std::string(out).substr(0, static_cast<size_t>(width));
        // Four stored digits such as 0930 become 09:30, five characters whatever the column width.
        case kTime: std::snprintf(out, sizeof out, "%2.2s:%2.2s", text, text + 2); return out;
        // The precision stops the read at width characters, since a stored field need not end in a
        // NUL.
        default: std::snprintf(out, sizeof out, "%*.*s", width, width, text); return out;
    }
}

// One run of the list over the data file.
struct ListRun {
    const DeskHandles& handles;
    const SideFiles files;
    const FindCriteria& find;
    const MatchListLayout& layout;
    MatchListState& st;
    DeskSide side;
    unsigned char* work;
    char value[kFindValueSize] = {};
    int compare_length = 0;
    int lines = 0;
    bool shown_any = false;
    // Counts over the whole run, not per page, so once the note is up the turning mark goes on
    // through later pages.
    int skipped = 0;
    int turns = 0;

    int handle() const { return handles[static_cast<DeskSlot>(files.slot)]; }

    // The ids must go together with the lines on screen: show_remembered takes the first empty id
    // as the end of the page.
    void restart_page() {
        std::memset(st.ids, 0, sizeof st.ids);
        clear_area(kFirstLineRow, 1, kListBottom, 78);
        lines = 0;
    }
    void position_at(const char* key) {
        check_file_error("start", handle(), start_read(handle(), find.key_number, key));
    }
    // Before any page was shown there is no page start to go back to:
    // the list starts again where the criteria start it.
    void back_two_pages() {
        // The key is copied into a string of its own before the file is positioned; an empty one
        // means the history has no page to offer.
        const std::string key = st.starts.back("");
        position_at(!key.empty() ? key.c_str() : find.start_key);
        restart_page();
    }
    void note_skip() {
        // Testing for equality shows the message once, at the tenth skipped record, and not again
        // for later ones.
        if (++skipped == kSkipsBeforeNote) show_message_at(kSearchRow, 2, run_settings().prompt_colour, kMsgSearching);
    }
    void show_turn() {
        if (skipped < kSkipsBeforeNote) return;
        const RunSettings& rs = run_settings();
        // turns runs through the four marks in order and starts over, one step for each record
        // read.
        const char mark[2] = {kTurns[turns++ % 4], '\0'};
        write_text_at(kSearchRow, kTurnColumn, rs.prompt_colour, "(", 0);
        write_text_at(kSearchRow, kTurnColumn + 1, rs.data_colour, mark, 0);
        write_text_at(kSearchRow, kTurnColumn + 2, rs.prompt_colour, ")", 0);
    }
    // Must be called after lines has been raised: lines is 1 just after the first line of a page,
    // and that key becomes the page's start in the history. Keys are kept to 41 characters.
    void store_key(const char* key) {
        const std::string stored(key, strnlen(key, kBrowseKeySize - 1));
        if (lines == 1) st.starts.push(stored);
        st.last_key = stored;
    }
    void show(const char* key) {
        // lines still is the index of the new line here, for both the screen row and the id slot,
        // and is raised afterwards.
        show_match_line(lines, layout.columns, work, side);
        std::memcpy(st.ids[lines], work + kRecordNumberOffset, kRecordIdSize);
        st.ids[lines][kRecordIdSize] = '\0';
        ++lines;
        shown_any = true;
        store_key(key);
    }

    // The remembered page, without the ids deleted meanwhile.
    void show_remembered() {
        int kept = 0;
        for (int i = 0; i < kMatchLines && st.ids[i][0] != '\0'; ++i) {
            // The ids are read again one by one, so the lines show the records as they are now.
            // With ids A, B and C where B no longer reads, C moves to slot 1 and kept ends at 2.
            const int16_t r = check_file_error("read", handle(), read_record(handle(), st.ids[i], work, kRecordBufferSize));
            if (r != 0) continue;
            if (kept != i) std::memcpy(st.ids[kept], st.ids[i], sizeof st.ids[i]);
            show_match_line(kept++, layout.columns, work, side);
        }
        // Runs through index kMatchLines, one past the last line, so that an empty id follows even
        // a full page.
        for (int i = kept; i <= kMatchLines; ++i) std::memset(st.ids[i], 0, sizeof st.ids[i]);
        lines = kept;
        shown_any = kept > 0;
    }

    // Reads until the page is full, the range ends or the user decides:
    // -1 go on to the end question, else the line chosen, or -2 (F3), -3 (left).
    int read_page() {
        const size_t owner = files.owner_at;
        for (;;) {
            // The pause can come before the page is full. Going on then keeps the lines and fills
            // the rest; a full page is cleared first.
            if (pager_pause_due(lines, kMatchLines)) {
                const PagerReply reply = ask_at_pause(kMsgMatchListPause, lines);
                if (reply.answer == PagerAnswer::kStop) return -3;
                if (reply.key == keys::kF3) return -2;
                if (reply.answer == PagerAnswer::kChosen) return reply.line;
                if (reply.answer == PagerAnswer::kBack) back_two_pages();
                else if (lines == kMatchLines) restart_page();
            }
            // Any status but zero ends the page, end of file as well as a read error.
            const int16_t st_read = check_file_error("read fwrd", handle(), read_forward(handle(), 0, work, kRecordBufferSize));
            if (st_read != 0) return -1;
            char key[kKeyBufferSize + 1] = {};
            // The key test needs the key of the path being walked, which is fetched separately
            // from the record.
            check_file_error("read key", handle(), read_key_on_path(handle(), find.key_number, key, sizeof key));
            show_turn();
            // Rights are checked before the criteria, so a record the user may not view is passed
            // over and counts as skipped.
            if (!can_view_record(work, owner)) {
                note_skip();
                continue;
            }
            // 0 shows the record, 1 skips it, and 2 ends the list because the walk has left the
            // key range. The call also upper-cases key in place, so the keys stored for paging are
            // in upper case.
            const int r = test_record_against_criteria(work, find, key, value, compare_length);
            if (r == 1) {
                note_skip();
                continue;
            }
            if (r == 2) return -1;
            show(key);
        }
    }
};

}  // namespace

// Page, history and last key belong together. With all three empty, the next show_match_list has
// no remembered page and begins at the criteria's start key.
void MatchListState::clear_page_and_history() {
    std::memset(ids, 0, sizeof ids);
    starts.clear();
    last_key.clear();
}

void load_match_list_layout(int volume_handle, DeskSide side, MatchListLayout* layout) {
    *layout = MatchListLayout{};
    const bool company = side == DeskSide::kCompanies;
    unsigned char record[kPickLayoutOffset + sizeof(PickListLayout)] = {};
    // The columns are copied only after a good read; otherwise the layout keeps its defaults.
    if (check_file_error("read", volume_handle,
                         read_record(volume_handle, desk_volume_key(company ? "37" : "07").c_str(), record, sizeof record)) == 0)
        std::memcpy(&layout->columns, record + kPickLayoutOffset, sizeof layout->columns);
    unsigned char heading[14 + kMatchHeadingWidth] = {};
    // The heading is a record of its own, read independently, so either part can be present
    // without the other.
    if (check_file_error("read", volume_handle,
                         read_record(volume_handle, desk_volume_key(company ? "40" : "10").c_str(), heading, sizeof heading)) == 0)
        std::memcpy(layout->heading, heading + 14, kMatchHeadingWidth);
}

int criteria_compare_length(const FindCriteria& c, bool list_starts) {
    // These four tests compare over the length as edited, which may differ from the length of the
    // text. The rest measure the start key when the list begins, or the value when a remembered
    // page is continued.
    if (c.test == kStartEQ || c.test == kStartNE || c.test == kStartLE || c.test == kStartGE) return c.key_length;
    return static_cast<int>(std::strlen(list_starts ? c.start_key : c.value));
}

int test_record_against_criteria(const unsigned char* record, const FindCriteria& c, char* current_key, const char* value,
                                 int compare_length) {
    for (char* p = current_key; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // The value upper-cased, zero-filled as far as the key test compares.
    char wanted[kFindStartKeySize + 1] = {};
    const size_t n = strnlen(value, kFindValueSize);
    for (size_t i = 0; i < n; ++i) wanted[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[i])));
    // wanted has 102 bytes, so with the length held to 101 the comparison stays inside it. Beyond
    // the value, the key is compared with NULs.
    const int length = std::clamp(compare_length, 0, static_cast<int>(kFindStartKeySize));
    SearchCriteria key_test;
    key_test.test = static_cast<uint8_t>(c.test);
    const int r = test_key_in_range(key_test, current_key, wanted, length);
    // The key test decides first. The second test can only pass or skip a record, never end the
    // list, because its field does not follow the order of the walk.
    if (r != 0) return r;
    if (c.second_test == 0) return 0;
    return second_test_passes(record, c) ? 0 : 1;
}

void show_match_line(int line, const PickListLayout& layout, const unsigned char* record, DeskSide side) {
    const char* country = reinterpret_cast<const char*>(record) + side_files(side).country_at;
    std::string text;
    for (int c = 0; c < kPickColumns; ++c) {
        // Leaves out unused columns and those too near the end of the buffer. The 20 spare bytes
        // cover an international phone, which reads up to 20 characters even in a narrower column.
        if (layout.widths[c] == 0 || 2u + layout.offsets[c] + layout.widths[c] + 20u > kRecordBufferSize) continue;
        text += " " + column_text(layout, c, record, country);
    }
    show_lettered_line(kFirstLineRow + line, line, text);
}

uint16_t show_match_list(const DeskHandles& handles, DeskSide side, unsigned char* shown, char* pending_id,
                         const FindCriteria& find, const MatchListLayout& layout, MatchListState& state) {
    const RunSettings& rs = run_settings();
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[kRecordBufferSize]());
    // Returns before shown and pending_id are touched, so the caller's record stays as it was.
    if (!work) {
        show_message_box(kMsgNoMemory);
        return 0;
    }
    clear_area(kListTop, 1, kListBottom, 78);
    char heading[kMatchHeadingWidth + 1];
    // The precision limits the read to 78 characters, as the stored heading need not end in a NUL.
    std::snprintf(heading, sizeof heading, "%.78s", layout.heading);
    write_text_at(kListTop, 1, rs.prompt_colour, heading, 0);

    // The run holds references to the caller's criteria, layout and state, and a plain pointer to
    // work, which the unique_ptr above owns.
    ListRun run{.handles = handles,
                .files = side_files(side),
                .find = find,
                .layout = layout,
                .st = state,
                .side = side,
                .work = work.get()};
    // Must come before the file is positioned, since the number of lines it brings back decides
    // where reading starts. Its own reads also move about in the file.
    run.show_remembered();
    std::memcpy(run.value, find.value, sizeof run.value);
    run.value[kFindValueSize - 1] = '\0';
    if (run.lines > 0) {
        // Continues a remembered page: the file is placed at the last key shown and one record is
        // read and dropped, so that read_page goes on with the one after it.
        run.position_at(state.last_key.c_str());
        check_file_error("read fwrd", run.handle(), read_forward(run.handle(), 0, work.get(), kRecordBufferSize));
        run.compare_length = criteria_compare_length(find, false);
    } else {
        run.position_at(find.start_key);
        run.compare_length = criteria_compare_length(find, true);
    }

    int chosen = -1;
    uint16_t result = 0;
    for (;;) {
        const int r = run.read_page();
        if (r >= 0) {
            chosen = r;
            break;
        }
        if (r == -2) {
            result = keys::kF3;
            break;
        }
        if (r == -3) break;
        // The range ended with no line on the page. The message appears only if this run showed
        // nothing and the history is empty; otherwise the list closes quietly.
        if (run.lines == 0) {
            if (!run.shown_any && state.starts.size() == 0) show_message_box(kMsgNothingFound);
            break;
        }
        const PagerReply reply = ask_at_end(kMsgMatchListEnd, run.lines);
        if (reply.key == keys::kF3) {
            result = keys::kF3;
            break;
        }
        chosen = reply.line;
        if (reply.answer != PagerAnswer::kBack) break;
        // Going back repositions the file and empties the page, and the loop then reads that page
        // afresh.
        run.back_two_pages();
    }
    // The searching note appears from the tenth skip on, so the key bar needs drawing again only
    // in that case.
    if (run.skipped >= kSkipsBeforeNote) draw_key_bar();
    // The order matters: the old record is cleared first, then the chosen id is put after the
    // length word, and pending_id is taken from the result. pending_id needs room for
    // kRecordIdSize characters and a NUL.
    std::memset(shown + kClearedFrom, 0, kRecordBufferSize - kClearedFrom);
    if (chosen >= 0) std::memcpy(shown + 2, state.ids[chosen], kRecordIdSize);
    std::memcpy(pending_id, shown + kRecordNumberOffset, kRecordIdSize);
    pending_id[kRecordIdSize] = '\0';
    return result;
}
