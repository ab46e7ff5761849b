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
#include "desk/desk_frame.h"
#include "desk/options/preferences.h"
#include "desk/altbar/screen_alt_bars.h"
#include "desk/screens/desk_save.h"
#include "desk/screens/screen_pages.h"
#include "lib/records/record_text.h"
#include "platform/keyboard/key_codes.h"

namespace {

const AltBar kContactBar = {
    {
        {"Help        ", "FK-301", BarOffer::kAlways},
        {"Preferences ", "FK-325", BarOffer::kAlways},
        {"System Flds", "FK-293", BarOffer::kRecordShown},
        {"DOS Commands", "FK-003", BarOffer::kDosCommands},
        {"Auto Letter", "FK-294", BarOffer::kRecordShown},
        {"Reports", "FK-295", BarOffer::kRecordShown},
        {"Letters", "FK-296", BarOffer::kRecordShown},
        {"Other Progs", "FK-298", BarOffer::kAlways},
        {"Orig F-Keys", nullptr, BarOffer::kAlways},
        {nullptr, nullptr, BarOffer::kAlways},
    },
    36,
    "Contacts",
};

}  // namespace

uint16_t contact_alt_bar(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first, void*) {
    ContactRecord& saved = *static_cast<ContactRecord*>(first);
    KeptPage page;
    const uint16_t key = choose_alt_bar_function(kContactBar, !field_is_blank(shown.record_number), page);
    switch (key) {
        case keys::kF2:
            edit_preferences();
            draw_desk_frame("Contacts");
            show_screen_title(kContactBar.title_column, kContactBar.title);
            break;
        case keys::kF3: {
            char company[sizeof shown.company_number];
            std::memcpy(company, shown.company_number, sizeof company);
            const bool written = show_contact_system_fields(handles, shown, saved, full_name) == 1;
            if (written && std::memcmp(company, shown.company_number, sizeof company) != 0)
                move_activities_to_company(handles[kDeskActivities], shown.record_number, shown.company_number);
            break;
        }
        case keys::kF5: edit_auto_letter(handles, shown, saved, full_name); break;
        case keys::kF6: call_print_contact_report(handles, shown); break;
        case keys::kF7: call_run_letters_screen(handles, shown); break;
        case keys::kF8:
            run_custom_program(reinterpret_cast<unsigned char*>(&shown), offsetof(ContactRecord, owner));
            save_contact(handles, shown, saved);
            break;
        default: return keys::kF9;
    }
    page.put_back(true);
    return keys::kEnter;
}
