// Building the contact's full name.
#include "desk/contact_name.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "lib/records/record_text.h"

// Joins the parts in a growing string, then lays it over a buffer already filled with blanks,
// which gives the padding.
void format_contact_full_name(char (&text)[kFullNameWidth], const ContactRecord& c) {
    std::memset(text, ' ', kFullNameWidth);
    // First name, initial and last name lie side by side: 36 characters.
    const char* names = reinterpret_cast<const char*>(&c) + offsetof(ContactRecord, first_name);
    // The span ends where salutation starts, so this relies on the record's field order; a prefix
    // alone yields no name.
    if (field_is_blank(names, offsetof(ContactRecord, salutation) - offsetof(ContactRecord, first_name))) return;
    std::string name;
    auto add = [&name](std::string_view part) {
        if (part.empty()) return;
        if (!name.empty() && name.back() != ' ') name += ' ';
        name.append(part);
    };
    add(field_text(c.prefix));
    add(field_text(c.first_name));
    if (c.middle_initial != ' ' && c.middle_initial != '\0') {
        add(std::string_view(&c.middle_initial, 1));
        // Ending in a blank stops add from putting in a second one; without a last name, "Ann B. "
        // is trimmed to "Ann B.".
        name += ". ";
    }
    add(field_text(c.last_name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A longer name is cut at 65 characters.
    std::memcpy(text, name.data(), std::min(name.size(), kFullNameWidth));
}
