// Territories, the number counter and the new-number prompt of the desk.
#include "desk/screens/record_numbers.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "desk/desk_frame.h"
#include "desk/screens/screen_pages.h"
#include "desk/desk_settings.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/record_counter.h"
#include "tasks/record_ids/record_id.h"

namespace {

// Gives desk records their numbers and their reps. A number is typed or drawn from a counter:
// ask_number prompts, and calls next_number when F3 ended the prompt or the settings skip it. The
// two kinds of call report differently: next_company_number and next_contact_number return 0 on
// success, while the ask functions return 1 when the number field ends up filled. Reps come from a
// table of zip ranges that load_territory_table reads and assign_rep_by_territory searches.
constexpr int kNumberRow = 4;
constexpr int kNumberColumn = 13;
constexpr int kPromptRow = 7;
constexpr size_t kRepInitials = 3;

size_t trimmed_length(const char* text, size_t width) { return field_text(text, width).size(); }

bool prefix_char(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// Takes the leading letters and underscores of the field, so "AB12" gives "AB". A field that
// starts with a digit or a blank falls back to the prefix in the desk settings.
std::string number_prefix(const char* number) {
    std::string prefix;
    for (size_t i = 0; i < kRecordIdSize && prefix_char(number[i]); ++i) prefix += number[i];
    if (prefix.empty()) prefix = std::string(field_text(desk_settings().number_prefix, 3));
    return prefix.substr(0, kRecordIdSize);
}

// No number could be drawn: the letters typed as its prefix go too, so
// that no record is started under them.
void give_no_number(char* number, bool show) {
    std::memset(number, ' ', kRecordIdSize);
    if (show) blank_columns(kNumberRow, kNumberColumn, static_cast<int>(kRecordIdSize));
}

int next_number(const DeskHandles& h, DeskSide side, char* number, bool show) {
    const int volume = h[kDeskVolume];
    const int data = h[side == DeskSide::kCompanies ? kDeskCompanies : kDeskContacts];
    const std::string prefix = number_prefix(number);
    const KeyText key = desk_volume_key(kCounterKind);
    // Another station draws a number in a moment: its lock is waited for,
    // for a bounded time.
    char drawn[kRecordIdSize];
    // The number is drawn into a separate buffer and reaches the record only on success; a failure
    // blanks the field instead. A status other than locked is reported as a full counter.
    const int16_t st = draw_record_number(volume, data, key.c_str(), side == DeskSide::kCompanies, prefix, drawn);
    if (st != 0) {
        if (st == recman::kRecordLocked) show_message_box(kMsgCounterInUse);
        else show_message_box(kMsgCounterFull, prefix);
        give_no_number(number, show);
        return st;
    }
    std::memcpy(number, drawn, kRecordIdSize);
    // drawn has no room for a terminating zero, hence the string built with an explicit length.
    if (show) write_text_at(kNumberRow, kNumberColumn, run_settings().data_colour, std::string(drawn, kRecordIdSize).c_str(), 0);
    return 0;
}

int ask_number(DeskSide side, char* record, const char* prompt, const DeskHandles& h) {
    char* number = record + kRecordNumberOffset;
    // Starts as F3 so that a number is drawn when the prompt is skipped; otherwise the prompt box
    // reports its ending key here through ended_by.
    uint16_t key = keys::kF3;
    if (desk_settings().new_numbers_unasked != 'Y') {
        PromptBoxExtras extras;
        extras.third_line = "or press <F3>";
        extras.fill = side == DeskSide::kCompanies ? '\0' : ' ';
        extras.ended_by = &key;
        prompt_new_value(record, 2, static_cast<int>(kRecordIdSize), prompt, kPromptRow, extras);
    }
    if (key == keys::kF3) next_number(h, side, number, true);
    // The status of next_number need not be kept: on failure it has blanked the field, which gives
    // 0 here.
    return field_is_blank(number, kRecordIdSize) ? 0 : 1;
}

}  // namespace

bool load_territory_table(int volume_handle, TerritoryTable* table) {
    unsigned char record[kTerritoryTableOffset + sizeof(TerritoryTable)] = {};
    const int16_t st = check_file_error(
        "read", volume_handle, read_record(volume_handle, desk_volume_key("41").c_str(), record, sizeof record));
    if (st != 0) return false;
    // Reached only after a good read, so on failure the caller's table keeps what it held.
    std::memcpy(table, record + kTerritoryTableOffset, sizeof *table);
    return true;
}

int assign_rep_by_territory(const TerritoryTable* table, void* record, size_t zip_offset, size_t owner_offset,
                            bool new_record) {
    if (table == nullptr) return 0;
    char* base = static_cast<char*>(record);
    const char* zip = base + zip_offset;
    char* rep = base + owner_offset;
    if (field_is_blank(zip, kRecordIdSize)) return 0;
    // An existing record keeps a rep it already has; a new one is assigned a rep even over one
    // that is filled in.
    if (!new_record && !field_is_blank(rep, kRepInitials)) return 0;
    for (const TerritoryEntry& e : table->entries) {
        // The first blank low zip ends the table, so entries after it are not looked at. Where
        // ranges overlap, the earlier entry wins.
        if (field_is_blank(e.low_zip, sizeof e.low_zip)) break;
        const size_t low = trimmed_length(e.low_zip, sizeof e.low_zip);
        const size_t high = trimmed_length(e.high_zip, sizeof e.high_zip);
        // Each bound is compared over its own trimmed length and so acts as a prefix: with low
        // "100" and high "199", zip "19987" compares as "199" and matches, while "20001" does not.
        if (std::memcmp(zip, e.low_zip, low) >= 0 && std::memcmp(zip, e.high_zip, high) <= 0) {
            std::memcpy(rep, e.rep, kRepInitials);
            return 1;
        }
    }
    if (!new_record) return 0;
    // No territory holds the zip: a blank rep would let every user change
    // the record, so a new one stays the user's own under record security.
    const RunSettings& rs = run_settings();
    char own[kRepInitials];
    std::memset(own, ' ', sizeof own);
    if (rs.record_security) std::memcpy(own, rs.user_code, kRepInitials);
    // Unlike a table match, which returns 1 even if the rep was the same, this fallback returns 1
    // only when it changes the rep.
    if (std::memcmp(rep, own, kRepInitials) == 0) return 0;
    std::memcpy(rep, own, kRepInitials);
    return 1;
}

int next_company_number(CompanyRecord& shown, const DeskHandles& handles, bool show) {
    return next_number(handles, DeskSide::kCompanies, shown.company_number, show);
}

int next_contact_number(ContactRecord& shown, const DeskHandles& handles, bool show) {
    return next_number(handles, DeskSide::kContacts, shown.record_number, show);
}

int ask_new_company_number(CompanyRecord& record, const DeskHandles& handles) {
    return ask_number(DeskSide::kCompanies, reinterpret_cast<char*>(&record), "Company Number:", handles);
}

int ask_new_contact_number(ContactRecord& record, const DeskHandles& handles) {
    return ask_number(DeskSide::kContacts, reinterpret_cast<char*>(&record), "Record Number:", handles);
}
