// The calls into the desk reports and letters: the installed operations,
// the "not available" answer in their place, and the handles closed around
// each call and given back their slots, modes and named locks.
#include "desk/desk_services.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lib/fatal/file_error.h"
#include "lib/files/closed_file.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"

namespace {

DeskReportServices g_services;

void say_not_available(const char* what) {
    char text[80];
    std::snprintf(text, sizeof text, "%s is not available in this build", what);
    show_message_box(kMsgPlainText, text);
}

// The handles a call needs closed: closed when it is made, opened again in
// their slots (with the named lock each held) when it goes out of scope.
class ClosedForCall {
public:
    ClosedForCall(DeskHandles& handles, std::initializer_list<DeskSlot> slots, bool back_read_only = false)
        : handles_(handles), back_read_only_(back_read_only) {
        for (DeskSlot s : slots) close_one(s);
    }
    ~ClosedForCall() {
        for (int i = 0; i < count_; ++i) reopen(files_[i]);
    }
    ClosedForCall(const ClosedForCall&) = delete;
    ClosedForCall& operator=(const ClosedForCall&) = delete;

private:
    struct Closed {
        DeskSlot slot;
        ClosedFile file;
    };

    void close_one(DeskSlot s) {
        const int h = handles_[s];
        if (file_block(h) == nullptr || count_ >= kDeskHandleSlots) return;
        Closed& c = files_[count_];
        c.slot = s;
        // A file that will not close ends in the file-error report.
        if (!close_noting(h, &c.file)) check_file_error("close", h, close_file(h));
        else ++count_;
    }

    void reopen(const Closed& c) const {
        ClosedFile back = c.file;
        if (back_read_only_) back.mode = kModeReadOnly;
        const int16_t st = reopen_closed_file(back);
        if (file_block(back.slot) == nullptr) {
            check_file_error("open", 0, st);
            return;
        }
        handles_[c.slot] = back.slot;
        // The record the screen showed is held again; another station may
        // have taken it meanwhile.
        if (st == recman::kRecordLocked) show_message_box(kMsgRecordInUse, record_id_text(back.lock_key, sizeof back.lock_key));
        else if (st != kAlreadyOpen) check_file_error("lock", back.slot, st);
    }

    DeskHandles& handles_;
    bool back_read_only_;
    Closed files_[kDeskHandleSlots] = {};
    int count_ = 0;
};

}  // namespace

void install_desk_report_services(const DeskReportServices& services) { g_services = services; }

void call_print_company_report(DeskHandles& handles, const CompanyRecord& company) {
    if (g_services.print_company_report == nullptr) return say_not_available("The company report");
    ClosedForCall closed(handles, {kDeskCompanies, kDeskSelection});
    g_services.print_company_report(company, handles[kDeskCodes]);
}

void call_print_contact_report(DeskHandles& handles, const ContactRecord& contact) {
    if (g_services.print_contact_report == nullptr) return say_not_available("The contact report");
    ClosedForCall closed(handles, {kDeskContacts, kDeskCompanies});
    g_services.print_contact_report(contact, handles[kDeskCodes], handles[kDeskActivities]);
}

void call_run_letters_screen(DeskHandles& handles, ContactRecord& contact) {
    if (g_services.run_letters_screen == nullptr) return say_not_available("The letters screen");
    ClosedForCall closed(handles, {kDeskActivities, kDeskContacts});
    g_services.run_letters_screen(contact, handles[kDeskCodes], handles[kDeskControl], handles[kDeskHelp]);
}

void call_desk_reports_start() {
    if (g_services.remove_left_work_files != nullptr) g_services.remove_left_work_files();
}

void call_view_letter(const ActivityRecord& activity) {
    if (g_services.view_letter == nullptr) return say_not_available("The letter viewer");
    g_services.view_letter(activity);
}

void call_view_letter_from_listing(DeskHandles& handles, const ActivityRecord& activity) {
    if (g_services.view_letter == nullptr) return say_not_available("The letter viewer");
    ClosedForCall closed(handles, {kDeskCodes}, true);
    g_services.view_letter(activity);
}
