// The screens' way to the alternate key bars: the bars the program put in
// place, or F9 back (the screen unchanged) where it put none.
#include "desk/screens/desk_branches.h"

#include "platform/keyboard/key_codes.h"

namespace {

DeskAltBars g_bars;

}  // namespace

void install_desk_alt_bars(const DeskAltBars& bars) { g_bars = bars; }

uint16_t run_company_alt_bar(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved,
                             const char* selection_path) {
    return g_bars.company ? g_bars.company(shown, handles, saved, selection_path) : keys::kF9;
}

uint16_t run_contact_alt_bar(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first,
                             void* second) {
    return g_bars.contact ? g_bars.contact(shown, full_name, handles, first, second) : keys::kF9;
}
