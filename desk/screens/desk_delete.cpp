// The desk's deletes of a company with its contacts and of a contact.
#include "desk/screens/desk_delete.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "desk/contact_name.h"
#include "desk/screens/screen_state.h"
#include "desk/screens/selection_entry.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/activity_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/steps/delete_steps.h"

namespace {

bool confirmed() {
    const uint16_t key = show_message_box(kMsgDeleteQuestion);
    return key == 'Y' || key == 'y';
}

void show_working(int message) {
    clear_area(22, 1, 23, 78);
    show_message_at(22, 2, run_settings().prompt_colour, message);
}

std::string id_of(const char* field) { return std::string(field, kRecordIdSize); }

// Stops the delete: the message, and the key bar back in rows 22 and 23.
int stopped(int message, const std::string& number) {
    show_message_box(message, id_in_message(number.c_str()));
    clear_area(22, 1, 23, 78);
    draw_key_bar();
    return 0;
}

// The company's contacts (company-number key) and the other contacts whose
// activities carry the company's number.
struct CompanyDependants {
    std::vector<std::string> contacts;
    std::vector<std::string> others;
};

CompanyDependants find_dependants(const DeskHandles& h, const CompanyRecord& company, ContactRecord& contact,
                                  ActivityRecord& activity) {
    CompanyDependants d;
    const int contacts = h[kDeskContacts];
    const std::string number = id_of(company.company_number);
    check_file_error("start", contacts, start_read(contacts, run_settings().current_key_setup.key_count, number.c_str()));
    while (check_file_error("read forward", contacts, read_forward(contacts, 0, &contact, sizeof contact)) == 0 &&
           std::memcmp(contact.company_number, company.company_number, kRecordIdSize) == 0)
        d.contacts.push_back(id_of(contact.record_number));
    const int activities = h[kDeskActivities];
    check_file_error("start", activities, start_read(activities, 1, number.c_str()));
    while (check_file_error("read forward", activities, read_forward(activities, 0, &activity, sizeof activity)) == 0 &&
           std::memcmp(activity.company_number, company.company_number, kRecordIdSize) == 0) {
        const std::string owner = id_of(activity.record_number);
        if (std::find(d.contacts.begin(), d.contacts.end(), owner) == d.contacts.end() &&
            std::find(d.others.begin(), d.others.end(), owner) == d.others.end())
            d.others.push_back(owner);
    }
    return d;
}

// Nothing is deleted unless every contact may go: 0, or the message that
// stops the delete (the contact's number in *which).
int first_refusal(const DeskHandles& h, const CompanyDependants& d, ContactRecord& contact, std::string* which) {
    const int contacts = h[kDeskContacts];
    for (const std::string& n : d.contacts) {
        *which = n;
        if (check_file_error("read", contacts, read_record(contacts, n.c_str(), &contact, sizeof contact)) == 0 &&
            !can_change_record(&contact, kContactOwnerAt))
            return kMsgDeleteStoppedRights;
    }
    for (const auto* list : {&d.contacts, &d.others}) {
        for (const std::string& n : *list) {
            *which = n;
            if (test_record_lock(contacts, n.c_str()) == recman::kRecordLocked) return kMsgDeleteStoppedHeld;
        }
    }
    return 0;
}

// A delete another station's hold refused: true. Every other status goes
// to the fatal report as usual.
bool held_at_delete(int handle, const std::string& key) {
    const int16_t st = delete_record(handle, key.c_str());
    if (st == recman::kRecordLocked) return true;
    check_file_error("delete", handle, st);
    return false;
}

// The activities that still carry the company's number, each deleted
// under its contact's lock.
bool delete_company_activities(const DeskHandles& h, const CompanyRecord& company, ActivityRecord& a) {
    const int contacts = h[kDeskContacts];
    const int activities = h[kDeskActivities];
    const std::string number = id_of(company.company_number);
    for (;;) {
        check_file_error("start", activities, start_read(activities, 1, number.c_str()));
        if (check_file_error("read forward", activities, read_forward(activities, 0, &a, sizeof a)) != 0 ||
            std::memcmp(a.company_number, company.company_number, kRecordIdSize) != 0)
            return true;
        const std::string owner = id_of(a.record_number);
        if (claim_record(contacts, owner.c_str()) != 0) return false;
        const std::string key(a.record_number, kActivityKeyLength);
        const bool held = held_at_delete(activities, key);
        check_file_error("unlock", contacts, unlock_name(contacts, owner.c_str()));
        if (held) return false;
    }
}

}  // namespace

int delete_company_with_contacts(const DeskHandles& h, CompanyRecord& shown, FindCriteria pair[2]) {
    if (!confirmed()) return 0;
    const int companies = h[kDeskCompanies];
    const std::string number = id_of(shown.company_number);
    // Deleted under the company's own named lock, like every write; in
    // single-user mode a station beside this one may still hold it.
    if (!hold_shown_lock(companies, number.c_str())) return 0;
    if (test_record_lock(companies, number.c_str()) == recman::kRecordLocked)
        return stopped(kMsgCompanyHeldNotDeleted, number);
    show_working(kMsgDeletingCompany);
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    std::unique_ptr<ContactRecord> contact(new (std::nothrow) ContactRecord());
    if (!activity || !contact) {
        show_message_box(kMsgNoMemory);
        return 0;
    }
    const CompanyDependants d = find_dependants(h, shown, *contact, *activity);
    std::string which;
    if (const int refusal = first_refusal(h, d, *contact, &which); refusal != 0) return stopped(refusal, which);

    const int contacts = h[kDeskContacts];
    for (const std::string& n : d.contacts) {
        // Taken by another station since the check: what is gone stays
        // gone. A contact goes before its activities, so that one met in
        // use keeps them.
        if (claim_record(contacts, n.c_str()) != 0) return stopped(kMsgDeleteStoppedHeld, n);
        const bool held = held_at_delete(contacts, n);
        if (!held) delete_contact_activities(h[kDeskActivities], n.c_str());
        check_file_error("unlock", contacts, unlock_name(contacts, n.c_str()));
        if (held) return stopped(kMsgDeleteStoppedHeld, n);
    }
    if (!delete_company_activities(h, shown, *activity)) return stopped(kMsgDeleteStoppedHeld, which);

    // The selection's entry is found through the company: before it goes.
    const std::string entry = pair[kBrowseEntry].kind == kWalkSelection ? selection_entry_of(h, shown) : "";
    if (held_at_delete(companies, number)) return stopped(kMsgCompanyHeldNotDeleted, number);
    check_file_error("unlock", companies, unlock_name(companies, number.c_str()));
    delete_selection_entry(h, entry);
    std::memset(reinterpret_cast<unsigned char*>(&shown) + 2, 0, kRecordBufferSize - 2);
    return 1;
}

int delete_contact_with_activities(const DeskHandles& h, ContactRecord& shown, char* full_name) {
    if (!confirmed()) return 0;
    const int contacts = h[kDeskContacts];
    const std::string number = id_of(shown.record_number);
    if (!hold_shown_lock(contacts, number.c_str())) return 0;
    show_working(kMsgDeletingContact);
    // The contact first: one another station holds keeps its activities.
    if (held_at_delete(contacts, number)) return stopped(kMsgDeleteStoppedHeld, number);
    delete_contact_activities(h[kDeskActivities], number.c_str());
    check_file_error("unlock", contacts, unlock_name(contacts, number.c_str()));
    std::memset(reinterpret_cast<unsigned char*>(&shown) + 2, 0, kRecordBufferSize - 2);
    std::memset(full_name, 0, kFullNameWidth);
    return 1;
}
