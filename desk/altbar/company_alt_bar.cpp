// F9 on the company screen: the company's alternate key bar and what its
// keys do. The user's program's changes are saved through the screen's own
// save (rights test, lock, merge).
#include <cstddef>

#include "desk/altbar/alt_bar.h"
#include "desk/altbar/system_fields.h"
#include "desk/custom/custom_program.h"
#include "desk/desk_services.h"
#include "desk/altbar/screen_alt_bars.h"
#include "desk/screens/desk_branches.h"
#include "desk/screens/desk_save.h"
#include "lib/records/record_text.h"

namespace {

constexpr AltBarState::Screen kCompanyScreen{
    .frame_title = "Company ",
    .title_column = 32,
    .title = "    Company     ",
    .function_end = BarEnd::kItsKey,
};

struct CompanyBar : AltBarState {
    CompanyBar(CompanyRecord& shown, CompanyRecord& saved, DeskHandles& handles)
        : AltBarState(kCompanyScreen, !field_is_blank(shown.company_number)), shown(shown), saved(saved),
          handles(handles) {}

    CompanyRecord& shown;
    CompanyRecord& saved;
    DeskHandles& handles;

    KeyResult show_system_fields(uint16_t& key) {
        show_company_system_fields(handles[kDeskControl], shown);
        return function_done(key);
    }
    KeyResult print_report(uint16_t& key) {
        call_print_company_report(handles, shown);
        return function_done(key);
    }
    KeyResult run_other_program(uint16_t& key) {
        run_custom_program(reinterpret_cast<unsigned char*>(&shown), offsetof(CompanyRecord, owner));
        save_company(handles, shown, saved);
        return function_done(key);
    }
};

template <auto Action>
constexpr auto act = member_action<CompanyBar, Action>;

// F5 and F7 are blank keys of the bar: shown with a record, they do nothing.
constexpr KeyRow<CompanyBar> kCompanyBar[] = {
    {.key = keys::kF3, .action = act<&CompanyBar::show_system_fields>, .needs = key_needs::kRecordShown,
     .label = "System Flds", .help = "FK-293"},
    {.key = keys::kF5, .needs = key_needs::kRecordShown, .label = "            "},
    {.key = keys::kF6, .action = act<&CompanyBar::print_report>, .needs = key_needs::kRecordShown,
     .label = "Reports", .help = "FK-295"},
    {.key = keys::kF7, .needs = key_needs::kRecordShown, .label = "            "},
    {.key = keys::kF8, .action = act<&CompanyBar::run_other_program>, .label = "Other Progs", .help = "FK-298"},
    {.key = keys::kF9, .action = act<&CompanyBar::leave_bar>, .label = "Toggle Key"},
};

}  // namespace

uint16_t company_alt_bar(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved, const char*) {
    CompanyBar bar(shown, saved, handles);
    return run_alt_bar<CompanyBar>(bar, kCompanyBar);
}
