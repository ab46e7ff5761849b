// The user tables of MENU.SYS: two records keyed by the 16-bit table number
// 0 and 1, 60 users each with id, name, password and colours.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kUsersPerTable = 60;

#pragma pack(push, 1)
struct UserEntry {
    char user_id[3];
    char unused3;
    char name[30];
    char password[4];
    char unused38[10];
    int16_t colours[5];   // frame, prompt, data, error, background
};
static_assert(sizeof(UserEntry) == 58);
static_assert(offsetof(UserEntry, name) == 4);
static_assert(offsetof(UserEntry, password) == 34);
static_assert(offsetof(UserEntry, colours) == 48);

struct UserTableRecord {
    uint16_t length;
    uint16_t table_number;   // the key, low byte first
    char unused4[18];
    UserEntry users[kUsersPerTable];
};
static_assert(sizeof(UserTableRecord) == 3502);
static_assert(offsetof(UserTableRecord, table_number) == 2);
static_assert(offsetof(UserTableRecord, users) == 22);
#pragma pack(pop)

// Reads user table 0 or 1; 0 when read.
int16_t read_user_table(int menu_handle, int table, UserTableRecord& out);

// Compares two fixed-width texts in a time that does not depend on where
// they differ; `ignore_case` folds ASCII letters.
bool same_secret(const char* a, const char* b, size_t n, bool ignore_case);
