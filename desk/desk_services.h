// The desk's one way into the desk reports and letters: the company
// report, the quick report of one contact, the letters screen and the
// letter viewer. The subsystem that builds them installs its operations;
// until then each call says on the message line that it is not available
// in this build. Every call closes the handles its caller must give up
// for it and opens them again in their own slots afterwards, with the
// named lock that one of them held taken again.
#pragma once

#include "desk/desk_handles.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

// The operations as the desk reports and letters provide them; each opens
// and closes the other files it needs itself.
struct DeskReportServices {
    void (*print_company_report)(const CompanyRecord& company, int code_handle) = nullptr;
    void (*print_contact_report)(const ContactRecord& contact, int code_handle, int activity_handle) = nullptr;
    void (*run_letters_screen)(ContactRecord& contact, int code_handle, int control_handle,
                               int help_handle) = nullptr;
    void (*view_letter)(const ActivityRecord& activity) = nullptr;
    // At the desk's start, once its user and directories are known: the
    // work files a killed desk of this user left are removed.
    void (*remove_left_work_files)() = nullptr;
};

// Installs the operations (a program assembles them at start); entries
// left nullptr stay "not available".
void install_desk_report_services(const DeskReportServices& services);

// The company key bar's Reports: the company file and the selection file
// are closed around the call.
void call_print_company_report(DeskHandles& handles, const CompanyRecord& company);
// The contact key bar's Reports: P1.DAT and P2.DAT are closed around it.
void call_print_contact_report(DeskHandles& handles, const ContactRecord& contact);
// The contact key bar's Letters: P4.DAT and P1.DAT are closed around it.
void call_run_letters_screen(DeskHandles& handles, ContactRecord& contact);
// The desk's start, after the comm file.
void call_desk_reports_start();
// The activity screen's Alt-V: nothing is closed.
void call_view_letter(const ActivityRecord& activity);
// The listings' Alt-V: P3.DAT is closed around it and opened again
// read-only.
void call_view_letter_from_listing(DeskHandles& handles, const ActivityRecord& activity);
