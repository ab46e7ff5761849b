// The three DELETE steps share one walk: the question, the rights and the
// lock on each record, its dependants, its sort entry, then the record and
// the walk put back after it. DELETE ALL also takes each contact's own
// activities, whatever company number they carry.
#include "tasks/steps/delete_steps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/start_key.h"
#include "tasks/steps/step_walk.h"

namespace {


enum class DeleteKind { kContacts, kCompanies, kCompaniesWithContacts };

// The files a delete opens beside its walk.
struct DeleteFiles {
    StepFile contacts;     // DELETE ALL: P1.DAT
    StepFile activities;   // DELETE and DELETE ALL: P4.DAT
    ~DeleteFiles() {
        close_step_file(activities);
        close_step_file(contacts);
    }
};

// Message 199: Y goes on, N or Esc declines; other keys are ignored.
bool confirmed() {
    show_message_at(19, 10, run_settings().prompt_colour, kMsgConfirmDelete);
    for (;;) {
        const uint16_t key = get_key();
        const int c = std::toupper(key & 0xFF);
        if ((key & 0xFF00) == 0 && c == 'Y') break;
        if (key == keys::kEsc || ((key & 0xFF00) == 0 && c == 'N')) {
            clear_area(19, 1, 19, 78);
            return false;
        }
    }
    clear_area(19, 1, 19, 78);
    return true;
}

bool open_delete_files(DeleteKind kind, DeleteFiles& f) {
    const RunSettings& rs = run_settings();
    if (kind == DeleteKind::kCompaniesWithContacts &&
        !open_step_file(f.contacts, rs.data_dir, "P1.DAT", kModeNormal, "open p1.dat"))
        return false;
    if (kind != DeleteKind::kCompanies &&
        !open_step_file(f.activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat"))
        return false;
    return true;
}

// A buffer for the contacts and activities DELETE ALL reads.
uint16_t largest_record(const DeleteFiles& f) {
    uint16_t size = kRecordBufferSize;
    for (int h : {f.contacts.handle, f.activities.handle})
        if (const FileControlBlock* fcb = file_block(h)) size = std::max(size, fcb->max_record_length);
    return std::max<uint16_t>(size, static_cast<uint16_t>(kActivityMaxLength));
}

// The numbers of the company's contacts, on P1.DAT's last key path; empty
// with *refused set when the user may not change one of them.
std::vector<std::string> company_contacts(int contacts, const char* company_number, unsigned char* buffer,
                                          bool* refused) {
    std::vector<std::string> numbers;
    const auto last_path = static_cast<int16_t>(count_file_keys(contacts) - 1);
    check_file_error("start", contacts, start_read(contacts, last_path, company_number));
    for (;;) {
        const int16_t st = check_file_error("read forward", contacts, read_forward(contacts, 0, buffer));
        if (st != 0) break;
        const auto* c = reinterpret_cast<const ContactRecord*>(buffer);
        if (std::memcmp(c->company_number, company_number, kRecordIdSize) != 0) break;
        if (!can_change_record(buffer, offsetof(ContactRecord, owner))) {
            *refused = true;
            return {};
        }
        numbers.emplace_back(c->record_number, kRecordIdSize);
    }
    return numbers;
}

// Activities filed under the company (key path 1), each deleted by key 0.
void delete_company_activities(int activities, const char* company_number, unsigned char* buffer) {
    for (;;) {
        check_file_error("start", activities, start_read(activities, 1, company_number));
        const int16_t st = check_file_error("read forward", activities, read_forward(activities, 0, buffer));
        if (st != 0) return;
        const auto* a = reinterpret_cast<const ActivityRecord*>(buffer);
        if (std::memcmp(a->company_number, company_number, kRecordIdSize) != 0) return;
        char key[kActivityKeyLength + 1] = {};
        std::memcpy(key, a->record_number, kActivityKeyLength);
        if (check_file_error("delete", activities, delete_record(activities, key)) != 0) return;
    }
}

// A company's contacts, their activities and the company's activities.
// false when the company must stay: a contact the user may not change,
// or one that another station holds.
bool delete_company_dependants(DeleteFiles& f, const char* company_number, unsigned char* buffer,
                               int* passed_over) {
    bool refused = false;
    const std::vector<std::string> numbers = company_contacts(f.contacts.handle, company_number, buffer, &refused);
    if (refused) return false;
    bool kept_one = false;
    for (const std::string& number : numbers) {
        if (check_file_error("lock", f.contacts.handle, take_record_lock(f.contacts.handle, number.c_str(), passed_over)) != 0) {
            kept_one = true;
            continue;
        }
        delete_contact_activities(f.activities.handle, number.c_str());
        if (!record_change_made(delete_record(f.contacts.handle, number.c_str()), "delete", f.contacts.handle,
                                passed_over))
            kept_one = true;
        check_file_error("unlock", f.contacts.handle, unlock_name(f.contacts.handle, number.c_str()));
    }
    if (kept_one) return false;
    delete_company_activities(f.activities.handle, company_number, buffer);
    return true;
}

// The walk of the deletes: from the first selected record (a resumed run
// walks what is left of the selection), the key question after each, the
// walk put back after a deleted record in either walk; the sort file is
// opened for writing, its entries go with their records.
StepWalkForm delete_walk(ListSide side) {
    return StepWalkForm{
        .side = side,
        .sort_mode = kModeNormal,
        .start = WalkStart::kFirst,
        .key_question = kMsgStepKeyQuestion,
        .writes = WalkWrites::kUnderLock,
        .reposition_start = "start",
        .reposition_read = "read forward",
        .put_back = PutBack::kEitherFile,
    };
}

StepOutcome delete_selected(DeleteKind kind, StepCall& call) {
    RunSettings& rs = run_settings();
    if (rs.access_level % 20 == kDeleteRefusedLevel) return StepOutcome::kDone;
    const bool companies = kind != DeleteKind::kContacts;
    clear_area(companies ? 10 : 9, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgDeletingRecords);
    if (call.context->ask && !confirmed()) return StepOutcome::kDone;
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    DeleteFiles f;
    if (!open_delete_files(kind, f)) return StepOutcome::kFailed;
    std::unique_ptr<unsigned char[]> buffer;
    if (kind == DeleteKind::kCompaniesWithContacts) {
        buffer.reset(new (std::nothrow) unsigned char[largest_record(f)]());
        if (!buffer) {
            show_message_box(kMsgNoMemory);
            return StepOutcome::kFailed;
        }
    }
    return walk_selection(call, delete_walk(companies ? ListSide::kCompanies : ListSide::kContacts), [&](WalkedRecord& r) {
        if (kind == DeleteKind::kContacts) delete_contact_activities(f.activities.handle, r.number);
        if (kind == DeleteKind::kCompaniesWithContacts &&
            !delete_company_dependants(f, r.number, buffer.get(), r.passed_over))
            return RecordWork::kLeft;
        const StepWalkFiles& w = r.files;
        if (!record_change_made(delete_record(w.data.handle, r.number), "delete", w.data.handle, r.passed_over))
            return RecordWork::kLeft;
        if (w.sort_walk()) check_file_error("delete", w.walk(), delete_record(w.walk(), r.walk_key));
        return RecordWork::kChanged;
    });
}

}  // namespace

int delete_contact_activities(int activities, const char* record_number) {
    ActivityRecord a{};
    int deleted = 0;
    for (;;) {
        check_file_error("start", activities, start_read(activities, 0, record_number));
        const int16_t st = check_file_error("read_forward", activities, read_forward(activities, 0, &a, sizeof a));
        if (st != 0 || std::memcmp(a.record_number, record_number, kRecordIdSize) != 0) return deleted;
        char key[kActivityKeyLength + 1] = {};
        std::memcpy(key, a.record_number, kActivityKeyLength);
        if (check_file_error("delete", activities, delete_record(activities, key)) != 0) return deleted;
        ++deleted;
    }
}


StepOutcome delete_selected_contacts(StepCall& call) { return delete_selected(DeleteKind::kContacts, call); }

StepOutcome delete_selected_companies(StepCall& call) { return delete_selected(DeleteKind::kCompanies, call); }

StepOutcome delete_companies_with_contacts(StepCall& call) {
    return delete_selected(DeleteKind::kCompaniesWithContacts, call);
}
