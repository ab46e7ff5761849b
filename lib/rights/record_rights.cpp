// The access list and the view and change tests by level, group and owner.
#include "lib/rights/record_rights.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"

namespace {

// Decides what the user may do from the level, group and user code in the run settings.
// check_access_list sets these from the database's list, so it has to run before can_view_record
// and can_change_record are asked. Both then choose a test of the record's owner code by the
// level's remainder by 20.
constexpr int kFullLevel = 96;

bool blank(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] != ' ') return false;
    return true;
}

const char* owner_of(const void* record, size_t offset) { return static_cast<const char*>(record) + offset; }

// Compares initials and group together, four characters; own_initials leaves the group out. A
// blank owner belongs to everybody.
bool own_code(const char* owner) {
    return blank(owner, 4) || std::memcmp(owner, run_settings().user_code, 4) == 0;
}

bool own_initials(const char* owner) {
    return blank(owner, 3) || std::memcmp(owner, run_settings().user_code, 3) == 0;
}

bool group_allows(const char* owner) {
    const char mine = run_settings().user_code[3];
    if (mine == ' ' || mine == '\0') return true;
    // A record whose group is blank or outside printable ASCII counts as having no group and is
    // open to all groups.
    const auto g = static_cast<unsigned char>(owner[3]);
    return g == ' ' || g < 32 || g >= 128 || owner[3] == mine;
}

// The full level 96 gives 16, which views and changes everything.
int level() { return run_settings().access_level % 20; }

}  // namespace

int check_access_list(const char* database_name, int volume_handle) {
    RunSettings& rs = run_settings();
    char key[13];
    // "08" and ten name characters fill 12 bytes, plus the zero; longer names are cut.
    std::snprintf(key, sizeof key, "08%-10.10s", database_name);
    AccessListRecord list{};
    int16_t st = check_file_error("read", volume_handle, read_record(volume_handle, key, &list, sizeof list));
    // Without a list the database is open: the tests below return 1 at once.
    if (st != 0) {
        rs.record_security = false;
        rs.access_level = kFullLevel;
        rs.user_code[3] = ' ';
        return 1;
    }
    rs.record_security = true;
    for (const AccessEntry& e : list.entries) {
        if (strncasecmp(e.user_id, rs.user_code, 3) != 0) continue;
        // The group becomes the fourth character of the user code, where own_code and group_allows
        // look for it.
        rs.user_code[3] = e.group;
        rs.user_code[4] = '\0';
        rs.access_level = e.access_level > kFullLevel ? static_cast<int16_t>(kFullLevel) : e.access_level;
        return 1;
    }
    // The user is not listed; level and group keep their former values, so the caller must act on
    // the 0.
    return 0;
}

int can_view_record(const void* record, size_t owner_offset) {
    if (!run_settings().record_security) return 1;
    const char* owner = owner_of(record, owner_offset);
    switch (level()) {
        case 0: case 4: return own_code(owner);
        case 1: case 5: case 9: return own_initials(owner);
        case 2: case 6: case 10: return group_allows(owner);
        case 13: return group_allows(owner) || std::memcmp(owner, run_settings().user_code, 3) == 0;
        default: return 1;
    }
}

int can_change_record(const void* record, size_t owner_offset) {
    if (!run_settings().record_security) return 1;
    const char* owner = owner_of(record, owner_offset);
    switch (level()) {
        // These levels change only records without owner initials, though level 3 views all.
        case 1: case 2: case 3: return blank(owner, 3);
        case 4: case 5: case 6: case 7: return own_code(owner);
        case 8: case 12: case 15: case 16: return 1;
        case 9: case 10: case 11: return own_initials(owner);
        case 13: case 14: return group_allows(owner) || std::memcmp(owner, run_settings().user_code, 3) == 0;
        default: return 0;
    }
}
