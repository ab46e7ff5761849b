// save_company, save_contact and propagate_company_address.
#include "desk/screens/desk_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "desk/screens/record_merge.h"
#include "desk/screens/screen_state.h"
#include "lib/dates/calendar.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

// Merging and the empty-record test begin at byte 12. The bytes before it, the length word among
// them, are left out of both.
constexpr size_t kMergeFrom = 12;
constexpr size_t kEmptyTestBytes = 162;   // the address block and 10 characters of the phone
constexpr size_t kNameBytes = 36;         // first name, middle initial, last name
// Counted from prefix, so it runs 10 bytes further than kNameBytes and takes the prefix along with
// the names.
constexpr size_t kPrefixAndNames = 46;

// What save_record needs to know to treat either record as plain bytes: which handle to use, where
// the owner code, change date and remote-change flag lie, and which dictionary describes the
// fields for a merge. The offsets come from offsetof, so they follow the structures when those
// change.
struct SaveForm {
    DeskSide side;
    DeskSlot slot;
    size_t owner_at;
    size_t changed_at;
    size_t remote_at;
    const char* dictionary;
};

constexpr SaveForm kCompanySave{
    .side = DeskSide::kCompanies,
    .slot = kDeskCompanies,
    .owner_at = kCompanyOwnerAt,
    .changed_at = offsetof(CompanyRecord, changed_date),
    .remote_at = offsetof(CompanyRecord, remote_changed),
    .dictionary = kCompanyDictionaryFile,
};
constexpr SaveForm kContactSave{
    .side = DeskSide::kContacts,
    .slot = kDeskContacts,
    .owner_at = kContactOwnerAt,
    .changed_at = offsetof(ContactRecord, changed_date),
    .remote_at = offsetof(ContactRecord, remote_changed),
    .dictionary = kContactDictionaryFile,
};

bool blank(const unsigned char* p, size_t n) { return field_is_blank(reinterpret_cast<const char*>(p), n); }

// The record's first two bytes hold its length. The value is clamped to 12 up to
// kRecordBufferSize, so a blank or damaged length word cannot send the comparisons past the
// buffers: a word of 0 gives 12. The memcpy avoids reading the word through a misaligned pointer.
size_t shown_length(const unsigned char* shown) {
    uint16_t word;
    std::memcpy(&word, shown, sizeof word);
    if (word < kMergeFrom) return kMergeFrom;
    return word > kRecordBufferSize ? kRecordBufferSize : word;
}

// The number has no terminator inside the record, so it is cut at kRecordIdSize here; the string
// then supplies the one the file calls need.
std::string number_of(const unsigned char* record) {
    return std::string(reinterpret_cast<const char*>(record) + kRecordNumberOffset, kRecordIdSize);
}

// The two records differ only within the contact's activity summary.
bool only_summary_differs(const unsigned char* shown, const unsigned char* saved, size_t length) {
    // The summary covers bytes a to b - 1. A record that ends before a is compared over its own
    // length, one that ends inside the summary only up to a, and a longer one also from b to its
    // end.
    const size_t a = kActivitySummary.offset;
    const size_t b = a + kActivitySummary.size;
    if (std::memcmp(shown, saved, std::min(a, length)) != 0) return false;
    return length <= b || std::memcmp(shown + b, saved + b, length - b) == 0;
}

// Rights are judged on the saved copy, so an owner code changed on the screen does not decide
// them. A contact the user may not change can still be written when nothing but its activity
// summary differs.
bool may_save(const SaveForm& form, const unsigned char* shown, const unsigned char* saved, size_t length) {
    if (can_change_record(saved, form.owner_at)) return true;
    return form.side == DeskSide::kContacts && only_summary_differs(shown, saved, length);
}

// A company counts as empty when the tested block is blank; a contact must lack its last name as
// well, since a contact with a name but no address is a normal record.
bool looks_empty(const SaveForm& form, const unsigned char* shown) {
    if (!blank(shown + kMergeFrom, kEmptyTestBytes)) return false;
    if (form.side == DeskSide::kCompanies) return true;
    return blank(shown + offsetof(ContactRecord, last_name), sizeof(ContactRecord::last_name));
}

bool yes(uint16_t key) { return key == 'Y' || key == 'y'; }

// Another station holds the record: it stays on screen unsaved.
int in_use(const std::string& number) {
    show_message_box(kMsgRecordInUse, id_in_message(number.c_str()));
    return 1;
}

// Multi-user mode: the stored record read back. 0 go on and write; 1 the
// record stays on screen (merged, or the stored record could not be read).
int merge_from_store(const SaveForm& form, int handle, unsigned char* shown, unsigned char* saved, size_t length) {
    // A three-way comparison: saved is the record as it was first shown, shown carries the user's
    // changes, stored is what the file holds now. The merge happens only when stored and saved
    // differ, and a merged record is not written in the same call: 1 leaves it on screen, and the
    // next save writes it.
    const std::string number = number_of(shown);
    std::unique_ptr<unsigned char[]> stored(new (std::nothrow) unsigned char[kRecordBufferSize]());
    if (!stored) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    const int16_t st = read_record(handle, number.c_str(), stored.get(), kRecordBufferSize);
    // No stored record means there is nothing to merge with, so the write goes ahead.
    if (st == recman::kKeyNotFound) return 0;
    if (st != 0) {
        show_message_box(kMsgStoredRecordUnread, id_in_message(number.c_str()), static_cast<int>(st));
        return 1;
    }
    // The file still holds what the user started from, so no other station has changed the record.
    if (std::memcmp(stored.get(), saved, length) == 0) return 0;
    std::unique_ptr<FieldDictionary> dictionary(new (std::nothrow) FieldDictionary());
    if (!dictionary) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    if (load_field_dictionary(*dictionary, form.dictionary) != 0) {
        show_message_box(kMsgDictionaryMissing);
        return 1;
    }
    merge_stored_changes(shown, saved, stored.get(), merge_units(*dictionary, kMergeFrom, length));
    // The stored record becomes the new base. Without this the next save would find the same
    // difference again and merge once more instead of writing.
    std::memcpy(saved, stored.get(), kRecordBufferSize);
    show_message_box(kMsgChangedElsewhere, id_in_message(number.c_str()));
    return 1;
}

// The bytes are cast back to their record type, because write_record is called with a typed
// record.
int16_t write_shown(int handle, const SaveForm& form, const std::string& number, const unsigned char* shown) {
    if (form.side == DeskSide::kCompanies)
        return write_record(handle, number.c_str(), reinterpret_cast<const CompanyRecord*>(shown));
    return write_record(handle, number.c_str(), reinterpret_cast<const ContactRecord*>(shown));
}

// The order matters: the tests that need no file come first, then the merge, then the lock, and
// only under the lock the date stamp, the contacts' addresses and the record itself. On success
// saved is made equal to shown, so a second call finds nothing to write.
int save_record(const DeskHandles& handles, const SaveForm& form, unsigned char* shown, unsigned char* saved) {
    const size_t length = shown_length(shown);
    if (blank(shown + kRecordNumberOffset, kRecordIdSize) || std::memcmp(shown, saved, length) == 0) return 0;
    if (!may_save(form, shown, saved, length)) {
        show_message_box(kMsgNoChangeRights);
        return 0;
    }
    if (looks_empty(form, shown) && !yes(show_message_box(kMsgEmptyRecordQuestion))) return 0;
    // A contact without any name loses its prefix too; the 46 bytes become blanks, not zeros.
    if (form.side == DeskSide::kContacts && blank(shown + offsetof(ContactRecord, first_name), kNameBytes))
        std::memset(shown + offsetof(ContactRecord, prefix), ' ', kPrefixAndNames);
    const int handle = handles[form.slot];
    const std::string number = number_of(shown);
    if (run_settings().multi_user > 1 && merge_from_store(form, handle, shown, saved, length) != 0) return 1;
    // Written under the record's own named lock; in single-user mode a
    // station beside this one may still hold it. Nothing is written then.
    if (!hold_shown_lock(handle, number.c_str())) return 1;
    if (test_record_lock(handle, number.c_str()) == recman::kRecordLocked) return in_use(number);
    char today[9];
    today_text(today);
    std::memcpy(shown + form.changed_at, today, kDateSize);
    if (form.side == DeskSide::kCompanies) {
        const auto* c = reinterpret_cast<const CompanyRecord*>(shown);
        const auto* s = reinterpret_cast<const CompanyRecord*>(saved);
        // The contacts take the new address before the company is written. If one of them is held,
        // the company is not written either, and both sides keep the old address in the file.
        // Contacts that were merely passed over do not stop the save.
        if (std::memcmp(&c->address_block, &s->address_block, sizeof c->address_block) != 0 ||
            std::memcmp(c->country, s->country, sizeof c->country) != 0) {
            std::unique_ptr<ContactRecord> work(new (std::nothrow) ContactRecord());
            std::string held;
            if (!work) {
                show_message_box(kMsgNoMemory);
            } else if (propagate_company_address(handles, *c, *work, &held) < 0) {
                show_message_box(kMsgContactHeldNotSaved, id_in_message(held.c_str()));
                return 1;
            }
        }
    }
    shown[form.remote_at] = 'Y';
    const int16_t st = check_file_error("write", handle, write_shown(handle, form, number, shown));
    if (st == recman::kRecordLocked) return in_use(number);
    // The whole buffer is copied, not just the record's length, so the date stamp and the flag set
    // above are in the saved copy as well.
    std::memcpy(saved, shown, kRecordBufferSize);
    return 0;
}

// Rows 22 and 23 while more than one contact is read.
class ProgressRows {
public:
    ~ProgressRows() { restore_screen_area(saved_); }
    void open() {
        // A second save of the area would store the progress text itself, and the destructor would
        // then bring that back instead of the key bar.
        if (open_) return;
        open_ = true;
        save_screen_area(&saved_, 0, 22, 2, 80);
        clear_area(22, 1, 23, 78);
        write_text_at(22, 2, run_settings().prompt_colour, "Update in progress...", 0);
    }
    bool is_open() const { return open_; }

private:
    uint16_t* saved_ = nullptr;
    bool open_ = false;
};

}  // namespace

// save_record copies kRecordBufferSize bytes from shown to saved, so both records must fill a
// buffer of that size.
int save_company(const DeskHandles& handles, CompanyRecord& shown, CompanyRecord& saved) {
    return save_record(handles, kCompanySave, reinterpret_cast<unsigned char*>(&shown),
                       reinterpret_cast<unsigned char*>(&saved));
}

int save_contact(const DeskHandles& handles, ContactRecord& shown, ContactRecord& saved) {
    return save_record(handles, kContactSave, reinterpret_cast<unsigned char*>(&shown),
                       reinterpret_cast<unsigned char*>(&saved));
}

namespace {

// The company's contacts that use its address and do not hold it yet, in
// the order of the company-number key, each handed to `visit` (false ends
// the walk). `work` holds the contact.
template <typename Visit>
void walk_contacts_to_carry(const DeskHandles& handles, const CompanyRecord& company, ContactRecord& work,
                            Visit&& visit) {
    const int contacts = handles[kDeskContacts];
    char number[kRecordIdSize + 1];
    std::snprintf(number, sizeof number, "%10.10s", company.company_number);
    // The company-number key is the one numbered key_count: with five key paths it is key 5.
    // Reading starts at the company's number, and the first contact of another company ends the
    // walk.
    check_file_error("start", contacts, start_read(contacts, run_settings().current_key_setup.key_count, number));
    // The count covers each contact read, including those skipped below, so the visitor can tell
    // whether the walk has gone past the first one.
    for (int read = 1;; ++read) {
        const int16_t st = check_file_error("read forward", contacts, read_forward(contacts, 0, &work, sizeof work));
        if (st != 0 || std::memcmp(work.company_number, company.company_number, kRecordIdSize) != 0) return;
        if (work.use_company_address != 'Y') continue;
        if (std::memcmp(&work.address_block, &company.address_block, sizeof work.address_block) == 0 &&
            std::memcmp(work.country, company.country, sizeof work.country) == 0)
            continue;
        if (!visit(read)) return;
    }
}

}  // namespace

// Two walks over the same contacts: the first only tests locks, the second writes. A lock taken
// between the two no longer stops the change, as other contacts may already be written; that
// contact is counted as passed over.
int propagate_company_address(const DeskHandles& handles, const CompanyRecord& company, ContactRecord& work,
                              std::string* held) {
    const RunSettings& rs = run_settings();
    const int contacts = handles[kDeskContacts];
    // Every contact to be written is looked at first: one another station
    // holds stops the change before any contact takes it.
    int16_t refused = 0;
    walk_contacts_to_carry(handles, company, work, [&](int) {
        // A contact the user may not change will not be written, so a lock on it is no reason to
        // stop.
        if (!can_change_record(&work, kContactOwnerAt)) return true;
        const std::string key(work.record_number, kRecordIdSize);
        refused = test_record_lock(contacts, key.c_str());
        if (refused != recman::kRecordLocked) return true;
        if (held) *held = key;
        return false;
    });
    if (refused == recman::kRecordLocked) return -1;

    ProgressRows rows;
    int passed_over = 0;
    walk_contacts_to_carry(handles, company, work, [&](int read) {
        if (read >= 2) rows.open();
        char key[kRecordIdSize + 1];
        std::snprintf(key, sizeof key, "%.10s", work.record_number);
        // The rights test comes first, so no lock is claimed for a contact that will not be
        // written.
        if (!can_change_record(&work, kContactOwnerAt) || claim_record(contacts, key) != 0) {
            ++passed_over;
            return true;
        }
        // Under the lock, from the contact as it is stored now.
        check_file_error("read", contacts, read_record(contacts, key, &work, sizeof work));
        // Only the address, the country and the flag are replaced in the contact just read again,
        // so other fields changed by another station since the walk read it are kept.
        work.address_block = company.address_block;
        std::memcpy(work.country, company.country, sizeof work.country);
        work.remote_changed = 'Y';
        // The status is looked at before check_file_error, so a lock counts as a contact passed
        // over and is not reported as a file error.
        const int16_t st = write_record(contacts, key, &work);
        if (st == recman::kRecordLocked) ++passed_over;   // taken since it was looked at
        else check_file_error("write", contacts, st);
        check_file_error("unlock", contacts, unlock_name(contacts, key));
        if (rows.is_open() && st == 0) {
            write_text_at(23, 2, rs.prompt_colour, "Updating Contact Record: ", 0);
            // The label above is 25 characters long from column 2, so the number and name follow
            // it at column 27.
            char line[40];
            std::snprintf(line, sizeof line, "%10.10s %20.20s", work.record_number, work.last_name);
            write_text_at(23, 27, rs.data_colour, line, 0);
        }
        return true;
    });
    if (passed_over > 0) show_message_box(kMsgContactsNotCarried, passed_over);
    return passed_over;
}
