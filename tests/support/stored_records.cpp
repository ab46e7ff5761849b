// Fresh file-table opens for the end-to-end tests' checks.
#include "tests/support/stored_records.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"

int open_stored_file(const std::string& dos_path) {
    close_all_files();
    reset_run_settings();
    init_file_table();
    int h = 0;
    EXPECT_EQ(open_file(&h, dos_path.c_str(), kModeReadOnly), 0) << dos_path;
    return h;
}

std::string stored_record_number(const char* number) {
    char key[11];
    std::snprintf(key, sizeof key, "%10s", number);
    return key;
}
