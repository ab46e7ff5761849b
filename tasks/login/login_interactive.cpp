// login_interactive: the user id and then the password, three tries each,
// against user table 0. The password is edited without echo, compared in
// constant time and wiped from memory once the log-in is decided.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/secret_file.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/login/login.h"
#include "tasks/login/user_entry.h"
#include "tasks/login/user_table.h"

namespace {

constexpr int kTries = 3;
constexpr int kPromptRow = 10;
constexpr int kPasswordRow = 12;
constexpr int kPromptColumn = 10;
constexpr int kFieldColumn = 31;
constexpr int kNameColumn = 35;
constexpr int kIdWidth = 3;
constexpr int kPasswordWidth = 4;

enum Outcome { kLoggedIn = 0, kRefused = 1 };

// The entry whose id is exactly the typed one; blank, zero and unsafe ids
// match nothing.
const UserEntry* find_user(const UserTableRecord& table, const char* id) {
    for (const UserEntry& e : table.users) {
        if (!user_entry_in_use(e)) continue;
        if (std::memcmp(e.user_id, id, kIdWidth) == 0) return &e;
    }
    return nullptr;
}

// Up to three ids; nullptr when none was known or the user left with Esc.
const UserEntry* ask_user_id(const UserTableRecord& table) {
    const RunSettings& rs = run_settings();
    show_message_at(kPromptRow, kPromptColumn, rs.prompt_colour, kMsgUserIdPrompt);
    char id[kIdWidth + 1] = "   ";
    for (int used = 0; used < kTries; ++used) {
        if (edit_field(id, kPromptRow, kFieldColumn, kIdWidth, 'A', nullptr, 1) == keys::kEsc) return nullptr;
        if (is_blank(id, kIdWidth)) continue;
        if (const UserEntry* e = find_user(table, id)) return e;
    }
    return nullptr;
}

// Up to three passwords for the entry; true when one matched.
bool ask_password(const UserEntry& entry) {
    const RunSettings& rs = run_settings();
    char name[31];
    std::snprintf(name, sizeof name, "%-30.30s", entry.name);
    write_text_at(kPromptRow, kNameColumn, rs.data_colour, name, 0);
    show_message_at(kPasswordRow, kPromptColumn, rs.prompt_colour, kMsgPasswordPrompt);
    char typed[kPasswordWidth + 1];
    bool matched = false;
    for (int used = 0; used < kTries && !matched; ++used) {
        std::memset(typed, ' ', kPasswordWidth);
        typed[kPasswordWidth] = '\0';
        const uint16_t key = edit_field(typed, kPasswordRow, kFieldColumn, kPasswordWidth, 'A', nullptr, 0);
        if (key == keys::kEsc) break;
        matched = same_secret(typed, entry.password, kPasswordWidth, false);
    }
    dos::wipe_secret(typed, sizeof typed);
    return matched;
}

}  // namespace

int login_interactive(int menu_handle, int) {
    std::unique_ptr<UserTableRecord> table(new (std::nothrow) UserTableRecord());
    if (!table) {
        show_message_box(kMsgNoMemory);
        return kRefused;
    }
    const int16_t st = read_user_table(menu_handle, 0, *table);
    if (st != 0) {
        // A table that is there but cannot be read is a damaged file.
        if (st != recman::kKeyNotFound) check_file_error("read MENU.SYS", menu_handle, st);
        // No log-in is asked only where MENU.SYS holds no user table at all:
        // a table 1 alone lets nobody in unchecked.
        const int16_t other = read_user_table(menu_handle, 1, *table);
        if (other != 0 && other != recman::kKeyNotFound) check_file_error("read MENU.SYS", menu_handle, other);
        const bool any_table = other == 0;
        dos::wipe_secret(table.get(), sizeof *table);
        return any_table ? kRefused : kLoggedIn;
    }
    Outcome outcome = kRefused;
    if (const UserEntry* entry = ask_user_id(*table); entry && ask_password(*entry)) {
        take_user_colours(*entry);
        RunSettings& rs = run_settings();
        std::snprintf(rs.user_code, sizeof rs.user_code, "%-3.3s ", entry->user_id);
        outcome = kLoggedIn;
    }
    dos::wipe_secret(table.get(), sizeof *table);
    return outcome;
}
