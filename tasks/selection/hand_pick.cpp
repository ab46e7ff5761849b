// pick_by_hand: the loop on form OPFM41. An id typed or picked from the
// search list is normalised, read, tested for the user's view rights and
// then added to the sort file, or taken out again when already there.
#include "tasks/selection/hand_pick.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lib/dates/display_formats.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/record_id.h"

namespace {

constexpr int kIdRow = 10;
constexpr int kIdColumn = 21;
constexpr int kFoundRow = 12;
constexpr int kCountRow = 20;
constexpr int kCountColumn = 2;
constexpr char kPickHelp[] = "FL-158";

bool opened(int16_t st) { return st == 0 || st == kAlreadyOpen; }

// The list's columns from VOLUME.SYS; a missing record leaves no columns.
PickListLayout read_layout(bool company) {
    PickListLayout layout{};
    int volume = 0;
    const int16_t st = open_file(&volume, "VOLUME.SYS", kModeReadOnly);
    check_file_error("open volume", volume, st);
    if (!opened(st)) return layout;
    char key[13];
    std::snprintf(key, sizeof key, "%s%-10.10s", company ? "37" : "07", run_settings().database_name);
    unsigned char record[kPickLayoutOffset + sizeof(PickListLayout)] = {};
    if (check_file_error("read", volume, read_record(volume, key, record, sizeof record)) == 0)
        std::memcpy(&layout, record + kPickLayoutOffset, sizeof layout);
    if (st == 0) check_file_error("close", volume, close_file(volume));
    return layout;
}

void show_found(const unsigned char* record) {
    // The company variant reads the company record at the contact's offsets.
    const auto* c = reinterpret_cast<const ContactRecord*>(record);
    char phone[21];
    std::snprintf(phone, sizeof phone, "%s", format_phone(c->phone));
    char line[96];
    std::snprintf(line, sizeof line, "%.10s %28.28s %19.19s %2.2s %15.15s", c->record_number,
                  c->address_block.company_name, c->last_name, c->address_block.state, phone);
    write_text_at(kFoundRow, 1, run_settings().data_colour, line, 0);
}

void show_count(int count) {
    const RunSettings& rs = run_settings();
    write_text_at(kCountRow, kCountColumn, rs.prompt_colour, "Records selected: ", 0);
    char number[12];
    std::snprintf(number, sizeof number, "%3d", count);
    write_text_at(kCountRow, kCountColumn + 18, rs.data_colour, number, 0);
}

// The id in the buffer, read and selected or taken out; returns the change
// to the count.
int toggle_record(HandPick& pick) {
    normalize_record_id(pick.id, kIdRow, kIdColumn);
    int16_t st = check_file_error("read", pick.data_handle, read_record(pick.data_handle, pick.id, pick.record,
                                                                       kRecordBufferSize));
    const size_t owner = pick.company ? offsetof(CompanyRecord, owner) : offsetof(ContactRecord, owner);
    // A record the user may not see is answered as one that is not there.
    if (st != 0 || !can_view_record(pick.record, owner)) {
        show_message_box(kMsgNoSuchRecord);
        return 0;
    }
    show_found(pick.record);
    unsigned char key[kMaxSortKeyLength + 1] = {};
    build_sort_key(*pick.plan, *pick.dictionary, pick.table, nullptr, key);
    const char* sort_key = reinterpret_cast<const char*>(key);
    // Key only: an entry begins with a record position, not a length word.
    st = check_file_error("read", pick.sort_handle, read_record(pick.sort_handle, sort_key, nullptr));
    if (st != 0) {
        st = add_sort_entry(pick.data_handle, pick.sort_handle, key);
        return check_file_error("swrite", pick.sort_handle, st) == 0 ? 1 : 0;
    }
    if (key_available()) get_key();
    const uint16_t answer = show_message_box(kMsgAlreadyPicked);
    if ((answer & 0xFF) != 'Y' && (answer & 0xFF) != 'y') return 0;
    if (check_file_error("delete", pick.sort_handle, delete_record(pick.sort_handle, sort_key)) != 0) return 0;
    clear_area(kFoundRow, 1, kFoundRow + 1, 78);
    return -1;
}

// OPFM41 read, drawn and painted with the task header as its second record.
void show_picking_form(int control, unsigned char* const records[kFormRecords]) {
    if (read_dialog_form(control, "OPFM41") != 0) return;
    draw_form();
    paint_form_values(0, 0, records);
}

}  // namespace

int pick_by_hand(HandPick& pick) {
    RunSettings& rs = run_settings();
    SearchCriteria criteria;
    const PickListLayout layout = read_layout(pick.company);
    int codes = 0, control = 0;
    const int16_t codes_st = open_file(&codes, join_path(rs.data_dir, "P3.DAT"), kModeReadOnly);
    check_file_error("open p3.dat", codes, codes_st);
    const int16_t control_st = open_file(&control, "CONTROL.SYS", kModeReadOnly);
    check_file_error("open control", control, control_st);
    unsigned char* records[kFormRecords] = {pick.record,
                                            reinterpret_cast<unsigned char*>(const_cast<TaskListHeader*>(pick.header)),
                                            pick.record, pick.record};
    show_picking_form(control, records);
    int count = 0;
    for (bool done = false; !done;) {
        std::memset(pick.id, ' ', kRecordIdLength);
        pick.id[kRecordIdLength] = '\0';
        const uint16_t key = edit_field(pick.id, kIdRow, kIdColumn, kRecordIdLength, 'A', nullptr, 1);
        if (key == keys::kF1) {
            show_help(kPickHelp);
            continue;
        }
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (key == keys::kF7) {
            if (search_dialog(control, criteria, pick.company) == 1)
                pick_list_by_key(pick.data_handle, pick.record, pick.id, criteria, layout, pick.company);
            show_picking_form(control, records);
            show_count(count);
            if (is_blank(pick.id, kRecordIdLength)) continue;
        }
        if (!is_blank(pick.id, kRecordIdLength)) {
            count += toggle_record(pick);
            show_count(count);
        }
        if (key == keys::kEsc || key == keys::kF10) {
            count = 0;
            done = true;
        } else if (key == keys::kF9) {
            done = true;
        }
    }
    if (control_st == 0) close_file(control);
    if (codes_st == 0) close_file(codes);
    return count == 0 ? 1 : 0;
}
