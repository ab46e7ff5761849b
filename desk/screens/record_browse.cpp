// Browsing the desk's data files record by record, and repositioning.
#include "desk/screens/record_browse.h"

#include <cstring>

#include "desk/screens/match_list.h"
#include "desk/screens/screen_state.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Steps through a data file one record at a time, forward or backward, until one may be shown and
// its lock is taken. browse_records wipes the shown record and picks one of two walks: along a key
// path under the criteria, or through the selection file. Both start from the criteria's start_key
// and write the key of each record they read back into it, so it is the position kept between
// calls. reposition_browse_key sets that same position from the record last read through a handle.
constexpr int kSearchRow = 22;
constexpr int kTurnColumn = 15;
constexpr int kSkipsBeforeNote = 10;
constexpr char kTurns[] = "|/-\\";

int16_t step(int data, int walk, void* record, bool forward) {
    return forward ? read_forward(data, walk, record, kRecordBufferSize) : read_backward(data, walk, record, kRecordBufferSize);
}

bool ended(int16_t st) { return st == recman::kEndOfFile || st == recman::kKeyNotFound; }

void show_search_note() { show_message_at(kSearchRow, 2, run_settings().prompt_colour, kMsgSearching); }

void show_turn(int* turns) {
    const RunSettings& rs = run_settings();
    const char mark[2] = {kTurns[(*turns)++ % 4], '\0'};
    write_text_at(kSearchRow, kTurnColumn, rs.prompt_colour, "(", 0);
    write_text_at(kSearchRow, kTurnColumn + 1, rs.data_colour, mark, 0);
    write_text_at(kSearchRow, kTurnColumn + 2, rs.prompt_colour, ")", 0);
}

// True when the user stops the search: Esc, and Esc again at message 18.
bool user_stops() {
    // Polls without waiting, so the search runs on while no key is pressed. A key other than Esc
    // is taken from the keyboard and dropped.
    if (!key_available()) return false;
    if (get_key() != keys::kEsc) return false;
    return show_message_box(kMsgEscStopsOtherKeysGoOn) == keys::kEsc;
}

// Takes the found record's named lock: false when another station holds it.
bool lock_found(int handle, const unsigned char* record) { return take_shown_lock(handle, shown_number(record)); }

int browse_key_path(int data, DeskSide side, unsigned char* shown, FindCriteria& b, bool forward, const char* end_text) {
    const size_t owner = side == DeskSide::kCompanies ? kCompanyOwnerAt : kContactOwnerAt;
    char value[kFindValueSize];
    std::memcpy(value, b.value, sizeof value);
    value[kFindValueSize - 1] = '\0';
    const int compare_length = criteria_compare_length(b, false);
    // start_key belongs to a record already passed, so a successful start is followed by one read
    // into nothing; the loop's first read then gives its neighbour in the chosen direction.
    const int16_t at = check_file_error("start", data, start_read(data, b.key_number, b.start_key));
    if (at == 0) step(data, 0, nullptr, forward);
    const bool second = b.second_test != 0;
    if (second) {
        clear_area(22, 1, 23, 78);
        show_search_note();
    }
    int skipped = 0;
    int turns = 0;
    int found = 0;
    for (;;) {
        if (user_stops()) break;
        const int16_t st = check_file_error("read f/b", data, step(data, 0, shown, forward));
        if (st != 0) {
            if (ended(st)) show_message_box(kMsgNoMoreRecords, end_text);
            break;
        }
        char key[kKeyBufferSize + 1] = {};
        check_file_error("read key", data, read_key_on_path(data, b.key_number, key, sizeof key));
        // The position moves even for records skipped below, so a stopped search resumes where it
        // broke off. The copy is made before the test, which upper-cases key in place.
        std::memset(b.start_key, 0, sizeof b.start_key);
        std::memcpy(b.start_key, key, kBrowseKeySize);
        if (second) show_turn(&turns);
        // A record the user may not view is passed over before the criteria test, so it cannot end
        // the walk even when its key lies past the range.
        if (!can_view_record(shown, owner)) {
            ++skipped;
            continue;
        }
        const int r = test_record_against_criteria(shown, b, key, value, compare_length);
        if (r == 1) {
            if (++skipped % kSkipsBeforeNote == 0) show_search_note();
            continue;
        }
        if (r == 2) {
            show_message_box(kMsgNoMoreRecords, end_text);
            break;
        }
        // A record whose lock is not obtained is passed over like a mismatch, and the loop reads
        // on.
        if (lock_found(data, shown)) {
            found = 1;
            break;
        }
    }
    // Restores the key bar when the search note may be on screen: from the start with a second
    // test, otherwise after ten skips.
    if (second || skipped >= kSkipsBeforeNote) draw_key_bar();
    if (!found) std::memset(shown + 2, 0, kRecordBufferSize - 2);
    return found;
}

int browse_selection(int data, int sort, unsigned char* shown, FindCriteria& b, bool forward) {
    for (;;) {
        check_file_error("statistics", sort, stat_file(sort));
        const FileControlBlock* fcb = file_block(sort);
        // Starting as end of file lets an empty selection end with the same message as a finished
        // one.
        int16_t st = recman::kEndOfFile;
        if (fcb != nullptr && fcb->record_count > 0) {
            const int16_t at = check_file_error("start", sort, start_read(sort, 0, b.start_key));
            // An empty start_key names no entry to step past, so nothing is skipped and the next
            // read gives the first candidate.
            if (at == 0 && b.start_key[0] != '\0') check_file_error("read f/b", sort, step(sort, 0, nullptr, forward));
            st = check_file_error("read f/b", data, step(data, sort, shown, forward));
        }
        if (st != 0) {
            show_message_box(kMsgNoMoreRecords, "");
            // Forgetting the position makes the next call begin without a step, unlike the key
            // path walk, which keeps its last key.
            std::memset(b.start_key, 0, sizeof b.start_key);
            std::memset(shown + 2, 0, kRecordBufferSize - 2);
            return 0;
        }
        char key[kKeyBufferSize + 1] = {};
        check_file_error("read key", sort, read_key(sort, key));
        std::memset(b.start_key, 0, sizeof b.start_key);
        // Stored before the lock attempt: otherwise an entry locked elsewhere would be found again
        // on every turn.
        std::memcpy(b.start_key, key, sizeof b.start_key - 1);
        if (lock_found(data, shown)) return 1;
    }
}

}  // namespace

int browse_records(const DeskHandles& handles, DeskSide side, unsigned char* shown, FindCriteria& browse, bool forward,
                   const char* end_text) {
    std::memset(shown + 2, 0, kRecordBufferSize - 2);
    const int data = handles[side == DeskSide::kCompanies ? kDeskCompanies : kDeskContacts];
    if (side == DeskSide::kCompanies && browse.kind == kWalkSelection && has_selection(handles))
        return browse_selection(data, handles[kDeskSelection], shown, browse, forward);
    return browse_key_path(data, side, shown, browse, forward, end_text);
}

void reposition_browse_key(int handle, FindCriteria pair[2]) {
    if (handle < 3 || handle > 20) return;
    FindCriteria& b = pair[kBrowseEntry];
    char key[kKeyBufferSize + 1] = {};
    // When the key cannot be read, the old position stays.
    if (check_file_error("read", handle, read_key_on_path(handle, b.key_number, key, sizeof key)) != 0) return;
    std::memset(b.start_key, 0, sizeof b.start_key);
    std::memcpy(b.start_key, key, kBrowseKeySize);
}
