// Colours of a user entry and the rule on ids that name work files.
#include "tasks/login/user_entry.h"

#include <cstring>

#include "lib/settings/run_settings.h"

void take_user_colours(const UserEntry& entry) {
    RunSettings& rs = run_settings();
    rs.frame_colour = entry.colours[0];
    rs.prompt_colour = entry.colours[1];
    rs.data_colour = entry.colours[2];
    rs.error_colour = entry.colours[3];
    rs.background_colour = entry.colours[4];
    // The background goes into the upper four bits and leaves the lower four zero: background 4
    // gives 64.
    rs.clear_attribute = static_cast<int16_t>(rs.background_colour * 16);
}

bool user_entry_in_use(const UserEntry& entry) {
    bool any = false;
    for (char c : entry.user_id) any = any || (c != ' ' && c != '\0');
    // The blank test is needed beside the other, since user_id_is_safe accepts an id with no
    // characters.
    return any && user_id_is_safe(entry.user_id, sizeof entry.user_id);
}

bool user_id_is_safe(const char* id, size_t n) {
    const size_t length = strnlen(id, n);
    for (size_t i = 0; i < length; ++i) {
        // As a signed char, a byte from 128 up would be negative and be refused as a control
        // character.
        const auto c = static_cast<unsigned char>(id[i]);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
        // One dot passes, as in "A.B"; two in a row, as in "A..", do not.
        if (c == '.' && i + 1 < length && id[i + 1] == '.') return false;
    }
    return true;
}
