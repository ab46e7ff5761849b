// check_user_and_load_settings: user tables 0 and 1 searched for the
// command-line user and password (an id that would name a work file
// outside its directory is refused first), then the database settings and
// the access-list test.
#include "tasks/login/login_check.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/dos/secret_file.h"
#include "platform/recman/recman.h"
#include "tasks/login/user_entry.h"
#include "tasks/login/user_table.h"

namespace {

// 1 when the user is known, 0 when the tables refuse, -1 when MENU.SYS
// holds no user table (no user check then). A table that is there but
// cannot be read goes to the fatal report: a damaged table lets nobody in.
int search_user_tables(const char* user_code, int menu_handle) {
    RunSettings& rs = run_settings();
    std::unique_ptr<UserTableRecord> table(new (std::nothrow) UserTableRecord());
    if (!table) {
        show_message_box(kMsgNoMemory);
        return 0;
    }
    bool any_read = false;
    bool matched = false;
    for (int t = 0; t < 2; ++t) {
        const int16_t st = read_user_table(menu_handle, t, *table);
        if (st == recman::kKeyNotFound) continue;
        if (check_file_error("read MENU.SYS", menu_handle, st) != 0) continue;
        any_read = true;
        for (const UserEntry& e : table->users) {
            // A vacant entry matches no id, a blank one included.
            if (!user_entry_in_use(e)) continue;
            if (strncasecmp(e.user_id, user_code, 3) != 0) continue;
            if (!same_secret(e.password, rs.password, 4, true)) continue;
            std::snprintf(rs.user_name, sizeof rs.user_name, "%.30s", e.name);
            if (t == 0) take_user_colours(e);
            matched = true;
            break;
        }
    }
    // Every user's password was in it.
    dos::wipe_secret(table.get(), sizeof *table);
    if (!any_read) return -1;
    return matched ? 1 : 0;
}

}  // namespace

int check_user_and_load_settings(const char* user_code, int menu_handle, int volume_handle,
                                 bool from_command_line) {
    int refused = 0;
    // The id names the user's work files: one that would lead out of their
    // directory is refused, whatever the tables say.
    if (!user_id_is_safe(user_code, 3)) refused = 1;
    else if (from_command_line) {
        const int found = search_user_tables(user_code, menu_handle);
        // "NNN" stands for no user: it is taken only where no user table exists.
        if (strncasecmp(user_code, "NNN", 3) == 0) refused = found != -1;
        else refused = found == 0;
    }
    close_file(menu_handle);
    if (refused) return 1;
    if (load_database_settings(run_settings(), volume_handle, check_file_error) != 0) {
        close_all_files();
        return 1;
    }
    return check_access_list(run_settings().database_name, volume_handle) ? 0 : 1;
}
