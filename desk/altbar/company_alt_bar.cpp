// F9 on the company screen: the company's alternate key bar and what its
// keys do. The user's program's changes are saved through the screen's own
// save (rights test, lock, merge).
#include <cstddef>

#include "desk/altbar/alt_bar.h"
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

const AltBar kCompanyBar = {
    {
        {"Help        ", "FK-301", BarOffer::kAlways},
        {"Preferences ", "FK-325", BarOffer::kAlways},
        {"System Flds", "FK-293", BarOffer::kRecordShown},
        {"DOS Commands", "FK-003", BarOffer::kDosCommands},
        {"            ", nullptr, BarOffer::kRecordShown},
        {"Reports", "FK-295", BarOffer::kRecordShown},
        {"            ", nullptr, BarOffer::kRecordShown},
        {"Other Progs", "FK-298", BarOffer::kAlways},
        {"Toggle Key", nullptr, BarOffer::kAlways},
        {nullptr, nullptr, BarOffer::kAlways},
    },
    32,
    "    Company     ",
};

}  // namespace

uint16_t company_alt_bar(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved, const char*) {
    KeptPage page;
    const uint16_t key = choose_alt_bar_function(kCompanyBar, !field_is_blank(shown.company_number), page);
    switch (key) {
        case keys::kF2:
            edit_preferences();
            draw_desk_frame("Company ");
            show_screen_title(kCompanyBar.title_column, kCompanyBar.title);
            break;
        case keys::kF3: show_company_system_fields(handles[kDeskControl], shown); break;
        case keys::kF6: call_print_company_report(handles, shown); break;
        case keys::kF8:
            run_custom_program(reinterpret_cast<unsigned char*>(&shown), offsetof(CompanyRecord, owner));
            save_company(handles, shown, saved);
            break;
        default: return keys::kF9;
    }
    page.put_back(true);
    return key;
}
