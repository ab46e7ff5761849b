// Reading MENU.SYS's user tables and comparing passwords.
#include "tasks/login/user_table.h"

#include <cctype>

#include "lib/files/file_table.h"

int16_t read_user_table(int menu_handle, int table, UserTableRecord& out) {
    // The key is the two bytes of the number, low byte first: table 0 is
    // the empty text, table 1 the byte 1.
    const char key[2] = {static_cast<char>(table), 0};
    return read_record(menu_handle, key, &out, sizeof out);
}

bool same_secret(const char* a, const char* b, size_t n, bool ignore_case) {
    unsigned diff = 0;
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (ignore_case) {
            x = static_cast<unsigned char>(std::toupper(x));
            y = static_cast<unsigned char>(std::toupper(y));
        }
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}
