// F9 on the contact screen (and the activity screen): the contact's
// alternate key bar and what its keys do. A new company link moves the
// contact's activities only once the contact has been saved with it.
#include <cstddef>
#include <cstring>

#include "desk/altbar/activity_move.h"
#include "desk/altbar/alt_bar.h"
#include "desk/altbar/auto_letter.h"
#include "desk/altbar/system_fields.h"
#include "desk/custom/custom_program.h"
#include "desk/desk_services.h"
#include "desk/altbar/screen_alt_bars.h"
#include "desk/screens/desk_branches.h"
#include "desk/screens/desk_save.h"
#include "lib/records/record_text.h"

namespace {

// Runs the contact's functions on the records that the screen itself holds. contact_alt_bar builds
// a ContactBar for one use of F9, and run_alt_bar tries kContactBar before the shared rows. The
// actions declared here pass `shown` to a form, report, letter screen or program and finish with
// function_done, so the screen receives Enter and its page is drawn again. Those that can change
// the contact also take `saved`, the copy that the saving works with.
constexpr AltBarState::Screen kContactScreen{
    .frame_title = "Contacts",
    .title_column = 36,
    .title = "Contacts",
    .function_end = BarEnd::kEnter,
};

struct ContactBar : AltBarState {
    // The base is built first, so its argument reads the parameter `shown`, not the member.
    // Whether a record is shown is settled here and stays fixed while the bar is up.
    ContactBar(ContactRecord& shown, ContactRecord& saved, const char* full_name, DeskHandles& handles)
        : AltBarState(kContactScreen, !field_is_blank(shown.record_number)),
          shown(shown), saved(saved), full_name(full_name), handles(handles) {}

    ContactRecord& shown;
    ContactRecord& saved;
    const char* full_name;
    DeskHandles& handles;

    KeyResult show_system_fields(uint16_t& key) {
        // The form edits `shown` in place, so the old number has to be copied before it opens.
        char company[sizeof shown.company_number];
        std::memcpy(company, shown.company_number, sizeof company);
        const bool written = show_contact_system_fields(handles, shown, saved, full_name) == 1;
        // A save that changed only the address flag leaves the number equal and moves nothing. An
        // unsaved form returns 0 and has already put the old number back.
        if (written && std::memcmp(company, shown.company_number, sizeof company) != 0)
            move_activities_to_company(handles[kDeskActivities], shown.record_number, shown.company_number);
        return function_done(key);
    }
    // The leading :: reaches the free function, which this member of the same name would otherwise
    // hide.
    KeyResult edit_auto_letter(uint16_t& key) {
        ::edit_auto_letter(handles, shown, saved, full_name);
        return function_done(key);
    }
    KeyResult print_report(uint16_t& key) {
        call_print_contact_report(handles, shown);
        return function_done(key);
    }
    KeyResult open_letters(uint16_t& key) {
        call_run_letters_screen(handles, shown);
        return function_done(key);
    }
    KeyResult run_other_program(uint16_t& key) {
        // The program gets the record as raw bytes, and the save has to wait until it returns to
        // take in what it changed.
        run_custom_program(reinterpret_cast<unsigned char*>(&shown), offsetof(ContactRecord, owner));
        save_contact(handles, shown, saved);
        return function_done(key);
    }
};

// The auto parameter also accepts inherited actions such as leave_bar, whose pointer type belongs
// to AltBarState.
template <auto Action>
constexpr auto act = member_action<ContactBar, Action>;

// F8 names no need, so it is offered without a record too, unlike F3, F5, F6 and F7. Esc, F1, F2
// and F4 come from the shared rows.
constexpr KeyRow<ContactBar> kContactBar[] = {
    {.key = keys::kF3, .action = act<&ContactBar::show_system_fields>, .needs = key_needs::kRecordShown,
     .label = "System Flds", .help = "FK-293"},
    {.key = keys::kF5, .action = act<&ContactBar::edit_auto_letter>, .needs = key_needs::kRecordShown,
     .label = "Auto Letter", .help = "FK-294"},
    {.key = keys::kF6, .action = act<&ContactBar::print_report>, .needs = key_needs::kRecordShown,
     .label = "Reports", .help = "FK-295"},
    {.key = keys::kF7, .action = act<&ContactBar::open_letters>, .needs = key_needs::kRecordShown,
     .label = "Letters", .help = "FK-296"},
    {.key = keys::kF8, .action = act<&ContactBar::run_other_program>, .label = "Other Progs", .help = "FK-298"},
    {.key = keys::kF9, .action = act<&ContactBar::leave_bar>, .label = "Orig F-Keys"},
};

}  // namespace

// `first` must point to a ContactRecord: it is cast unchecked and dereferenced at once, so null is
// not allowed.
uint16_t contact_alt_bar(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first, void*) {
    ContactBar bar(shown, *static_cast<ContactRecord*>(first), full_name, handles);
    return run_alt_bar<ContactBar>(bar, kContactBar);
}
