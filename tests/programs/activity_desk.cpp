// The desk's activity screens on their own, as the contact and company
// screens open them: started like compdesk from a comm file, with the
// ten-handle table open.
//   activity_desk COMMFILE contact NUMBER   the activity screen of a contact,
//                                           the contact written back after it
//   activity_desk COMMFILE company NUMBER   the company activity listing
// Alt-V there opens the letter viewer. Prints what the screen returned ("key=0x.... flag=N", or the listing's
// key and contact number) on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "desk/activities/activity_listing.h"
#include "desk/activities/activity_screen.h"
#include "desk/comm_file.h"
#include "desk/runner/compdesk.h"
#include "desk/contact_name.h"
#include "desk/desk_frame.h"
#include "desk/desk_handles.h"
#include "desk/letters/letter_viewer.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/records/output_records.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/textwin/field_windows.h"
#include "platform/console/console.h"

namespace {

[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

int run_contact(DeskHandles& h, const char* number) {
    std::unique_ptr<ContactRecord> contact(new ContactRecord());
    if (read_contact(h[kDeskContacts], number, *contact) != 0) {
        std::fprintf(stderr, "contact %s not found\n", number);
        return 2;
    }
    // As the contact screen holds it while it shows the contact.
    const KeyText key = KeyText().add(contact->record_number, kRecordIdSize);
    if (lock_name(h[kDeskContacts], key.c_str()) != 0) {
        std::fprintf(stderr, "contact %s is held by another station\n", number);
        return 3;
    }
    char name[kFullNameWidth + 1] = {};
    format_contact_full_name(reinterpret_cast<char(&)[kFullNameWidth]>(name), *contact);
    const std::string screen_key = std::string("04") + run_settings().database_name;
    char padded[13];
    std::snprintf(padded, sizeof padded, "%-12.12s", screen_key.c_str());
    if (read_screen_form(h[kDeskVolume], padded) != 0) {
        std::fprintf(stderr, "no activity page\n");
        return 4;
    }
    draw_desk_frame("Activities");
    draw_form();
    int flag = -1;
    const uint16_t key_out = run_activity_screen(h, *contact, &flag, name, nullptr, nullptr, nullptr);
    check_file_error("write", h[kDeskContacts], write_contact(h[kDeskContacts], *contact));
    unlock_name(h[kDeskContacts], key.c_str());
    std::printf("key=0x%04X flag=%d\n", key_out, flag);
    return 0;
}

int run_company(DeskHandles& h, const char* number) {
    std::unique_ptr<CompanyRecord> company(new CompanyRecord());
    if (read_company(h[kDeskCompanies], number, *company) != 0) {
        std::fprintf(stderr, "company %s not found\n", number);
        return 2;
    }
    draw_desk_frame("Company ");
    char contact[kRecordIdSize + 1] = {};
    const uint16_t key = show_company_activity_listing(h, *company, contact);
    std::printf("key=0x%04X contact=%.10s\n", key, contact);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: activity_desk COMMFILE contact|company NUMBER\n");
        return 1;
    }
    // The letter viewer is the desk's own.
    if (!start_desk_program(DeskProgram{.reports = DeskReportServices{.view_letter = view_letter},
                                        .start = ProgramStart{.end = end_process}}))
        return 5;
    if (int rc = read_comm_file(argv[1])) return rc;
    DeskHandles handles;
    open_desk_handles(handles);
    char number[kRecordIdSize + 1];
    std::snprintf(number, sizeof number, "%10.10s", argv[3]);   // numbers stand right-justified
    const int rc = std::strcmp(argv[2], "company") == 0 ? run_company(handles, number) : run_contact(handles, number);
    close_desk_handles(handles);
    write_back_comm_file();
    free_form_block();
    console_stop();
    return rc;
}
