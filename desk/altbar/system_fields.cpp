// The system-field forms: CMPSYS painted from the company; SYSTEM edited
// on the contact's company number with its company's name beside it.
#include "desk/altbar/system_fields.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "desk/altbar/company_lookup.h"
#include "desk/screens/desk_save.h"
#include "desk/screens/match_list.h"
#include "desk/screens/screen_pages.h"
#include "lib/fatal/file_error.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/record_id.h"

namespace {

// The form engine's buffers: 0 the screen's text (the contact's full
// name), 1 the record from the byte after its length word.
constexpr int kRecordBuffer = 1;
constexpr int kRecordStart = 2;
constexpr int kCompanyField = 8;
constexpr int kAddressFlagField = 9;
constexpr int kNameRow = 14;
constexpr int kNumberColumn = 29;
constexpr int kNameColumn = 40;
constexpr size_t kFullNameChars = 65;

void show_form(int control_handle, unsigned char* const* records) {
    read_dialog_form(control_handle, "SYSTEM");
    set_key_label(7, "Lookup");
    draw_form();
    paint_form_values(0, 0, records);
}

// The company's name at row 14, column 40: its first 30 characters, or
// `missing` when no company has the number.
void show_company_name(int companies_handle, const char* number, const char* missing) {
    std::unique_ptr<CompanyRecord> company(new (std::nothrow) CompanyRecord());
    char text[31];
    const bool found = company && check_file_error("read", companies_handle,
                                                   read_company(companies_handle, std::string(number, kRecordIdSize),
                                                                *company)) == 0;
    if (found) std::snprintf(text, sizeof text, "%30.30s", company->address_block.company_name);
    else std::snprintf(text, sizeof text, "%-30.30s", missing);
    write_text_at(kNameRow, kNameColumn, run_settings().data_colour, text, 0);
}

// F7 at the company number: the search, then the list; the contact takes
// the company chosen. True when one was chosen.
bool look_company_up(const DeskHandles& handles, ContactRecord& shown, SearchCriteria& criteria,
                     const MatchListLayout& layout) {
    char chosen[kRecordIdSize + 1] = {};
    if (!enter_company_search(handles[kDeskControl], criteria)) return false;
    std::unique_ptr<CompanyRecord> work(new (std::nothrow) CompanyRecord());
    if (!work) {
        show_message_box(kMsgNoMemory);
        return false;
    }
    pick_company_from_list(handles[kDeskCompanies], reinterpret_cast<unsigned char*>(work.get()), chosen, criteria,
                           layout.columns, layout.heading);
    if (field_is_blank(chosen, kRecordIdSize)) return false;
    std::memcpy(shown.company_number, chosen, kRecordIdSize);
    return true;
}

// The SYSTEM form's keys: F7 at the company number looks a company up,
// F10 saves the link (a merge shows it again), Esc leaves it unsaved.
// Leaving the company number by any other key tidies it and names its company.
struct SystemFieldsForm {
    DeskHandles& handles;
    ContactRecord& shown;
    ContactRecord& saved;
    unsigned char** records;
    SearchCriteria criteria{};   // test PM on key path 2, no value
    MatchListLayout layout{};
    int start = kCompanyField;
    int current = 0;
    int result = 0;               // 1: the link saved

    static constexpr uint32_t kAtCompanyNumber = key_needs::kScreenOwn;
    bool holds(uint32_t need) const { return need == kAtCompanyNumber && current == kCompanyField; }

    void left_company_number() {
        normalize_record_id(shown.company_number, kNameRow, kNumberColumn);
        show_company_name(handles[kDeskCompanies], shown.company_number, "Record Not Found");
    }
    KeyResult look_up_company(uint16_t&) {
        if (look_company_up(handles, shown, criteria, layout)) start = kAddressFlagField;
        show_form(handles[kDeskControl], records);
        show_company_name(handles[kDeskCompanies], shown.company_number, "Record Not Found");
        return KeyResult::kStay;
    }
    KeyResult save_link(uint16_t&) {
        if (current == kCompanyField) left_company_number();
        if (save_contact(handles, shown, saved) == 1) return KeyResult::kStay;   // merged: look again
        if (std::memcmp(&shown, &saved, shown.length) == 0) result = 1;
        return KeyResult::kLeave;   // saved, or refused
    }
    KeyResult leave_unsaved(uint16_t&) { return KeyResult::kLeave; }
};

template <auto Action>
constexpr auto act = member_action<SystemFieldsForm, Action>;

constexpr KeyRow<SystemFieldsForm> kSystemFieldsKeys[] = {
    {.key = keys::kF7, .action = act<&SystemFieldsForm::look_up_company>, .when = SystemFieldsForm::kAtCompanyNumber},
    {.key = keys::kF10, .action = act<&SystemFieldsForm::save_link>},
    {.key = keys::kEsc, .action = act<&SystemFieldsForm::leave_unsaved>},
};

}  // namespace

void show_company_system_fields(int control_handle, const CompanyRecord& company) {
    if (read_dialog_form(control_handle, "CMPSYS") != 0) return;
    // The form only shows: a copy keeps the engine's hands off the record.
    CompanyRecord shown = company;
    unsigned char* records[kFormRecords] = {};
    records[kRecordBuffer] = reinterpret_cast<unsigned char*>(&shown) + kRecordStart;
    draw_form();
    paint_form_values(0, 0, records);
    show_message_box(kMsgPressAnyKey);
}

int show_contact_system_fields(DeskHandles& handles, ContactRecord& shown, ContactRecord& saved,
                               const char* full_name) {
    char old_number[kRecordIdSize];
    std::memcpy(old_number, shown.company_number, sizeof old_number);
    const char old_flag = shown.use_company_address;

    char name[kFullNameChars + 1] = {};
    std::memcpy(name, full_name, strnlen(full_name, kFullNameChars));
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(name),
                                            reinterpret_cast<unsigned char*>(&shown) + kRecordStart, nullptr, nullptr};
    SystemFieldsForm form{.handles = handles, .shown = shown, .saved = saved, .records = records};
    load_match_list_layout(handles[kDeskVolume], DeskSide::kCompanies, &form.layout);
    show_form(handles[kDeskControl], records);
    show_company_name(handles[kDeskCompanies], shown.company_number, "");

    for (;;) {
        int next = 0;
        form.current = 0;
        uint16_t key = edit_form(kCompanyField, kAddressFlagField, form.start, &form.current, &next, records);
        form.start = next;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        const KeyResult r = dispatch_key<SystemFieldsForm>(form, kSystemFieldsKeys, key);
        if (r == KeyResult::kLeave) break;
        if (r == KeyResult::kNotMine && form.current == kCompanyField) form.left_company_number();
    }
    if (form.result == 1) return 1;
    // Not saved: the link stays as stored, so the contact and its activities agree.
    std::memcpy(shown.company_number, old_number, sizeof old_number);
    shown.use_company_address = old_flag;
    return 0;
}
