// pick_database: the lettered list "Databases" over VOLUME.SYS's "01"
// records, the access-list test for the one chosen, and its record read
// into the run settings so that the task-list prompt finds its task file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/picklist/pick_list.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "tasks/login/login.h"

namespace {

constexpr uint16_t kTitleOffset = 14;
constexpr uint8_t kTitleWidth = 30;
constexpr int kNameWidth = 10;

// Looks at all ten positions without stopping at a NUL, so the buffer must be at least kNameWidth
// long; an empty, zero-filled name counts as blank too.
bool blank_name(const char* name) {
    for (int i = 0; i < kNameWidth; ++i)
        if (name[i] != ' ' && name[i] != '\0') return false;
    return true;
}

}  // namespace

// Returns 0, kNoWorkBuffer or the file status; the run settings change only after a good read.
int load_database_record(int volume_handle) {
    RunSettings& rs = run_settings();
    std::unique_ptr<DatabaseRecord> record(new (std::nothrow) DatabaseRecord());
    if (!record) return kNoWorkBuffer;
    // Two characters of prefix, ten of name and the NUL: "SALES" gives "01SALES" and five blanks.
    char key[13];
    std::snprintf(key, sizeof key, "01%-10.10s", rs.database_name);
    const int16_t st = check_file_error("read", volume_handle, read_record(volume_handle, key, record.get(),
                                                                         sizeof(DatabaseRecord)));
    if (st != 0) return st;
    apply_database_record(rs, *record);
    return 0;
}

int pick_database(int, int volume_handle) {
    RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    // Emptied first, so that leaving the list or being refused access keeps no earlier name.
    rs.database_name[0] = '\0';
    const ListDescriptor list = make_list_descriptor("VOLUME.SYS", "01", kTitleOffset, kTitleWidth);
    char name[kNameWidth + 1];
    // Starts blank, so a name still blank after the list means nothing was chosen; key is not
    // consulted.
    std::memset(name, ' ', kNameWidth);
    name[kNameWidth] = '\0';
    uint16_t key = 0;
    pick_from_list(&list, name, &key, kNameWidth, "Databases");
    if (blank_name(name)) return 1;
    if (!check_access_list(name, volume_handle)) return 1;
    // Must precede the load, which builds its record key from this setting.
    std::snprintf(rs.database_name, sizeof rs.database_name, "%-10.10s", name);
    return load_database_record(volume_handle) == 0 ? 0 : 1;
}
