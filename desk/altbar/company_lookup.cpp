// The company lookup through the picking's search and list: the company
// key set-up stands in as the current one for the search, and the list
// takes the desk's style (heading, 16 lines, view rights, national phones).
#include "desk/altbar/company_lookup.h"

#include <utility>

#include "lib/settings/run_settings.h"

int enter_company_search(int control_handle, SearchCriteria& criteria) {
    RunSettings& rs = run_settings();
    // The desk keeps the contact key set-up current; the search reads the current one.
    std::swap(rs.current_key_setup, rs.second_key_setup);
    const int confirmed = search_dialog(control_handle, criteria, true);
    std::swap(rs.current_key_setup, rs.second_key_setup);
    return confirmed;
}

void pick_company_from_list(int companies_handle, unsigned char* work, char* chosen, const SearchCriteria& criteria,
                            const PickListLayout& layout, const char* heading) {
    PickListStyle style;
    style.page_lines = kCompanyLookupLines;
    style.heading = heading;
    style.viewable_records = true;
    style.national_phones = true;
    pick_list_by_key(companies_handle, work, chosen, criteria, layout, true, style);
}
