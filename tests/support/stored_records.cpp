// Fresh file-table opens for the end-to-end tests' checks.
#include "tests/support/stored_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"

// Checks what a program run stored by reading it back through the file layer. Every reader starts
// by closing all files and resetting the settings and the file table, so handles a test held
// before are gone afterwards. The record readers then look up or scan by the padded key and close
// everything again, while a direct caller of this function is left with the open handle.
int open_stored_file(const std::string& dos_path) {
    close_all_files();
    reset_run_settings();
    init_file_table();
    int h = 0;
    EXPECT_EQ(open_file(&h, dos_path.c_str(), kModeReadOnly), 0) << dos_path;
    return h;
}

// 42 becomes eight blanks and 42; a number longer than ten characters is cut to its first ten.
std::string stored_record_number(const char* number) {
    char key[11];
    std::snprintf(key, sizeof key, "%10s", number);
    return key;
}

bool read_stored_company(const std::string& data_dir, const char* number, CompanyRecord* out) {
    const int h = open_stored_file(data_dir + "/P2.DAT");
    const bool found = read_company(h, stored_record_number(number), *out) == 0;
    close_all_files();
    return found;
}

bool read_stored_contact(const std::string& data_dir, const char* number, ContactRecord* out) {
    const int h = open_stored_file(data_dir + "/P1.DAT");
    const bool found = read_contact(h, stored_record_number(number), *out) == 0;
    close_all_files();
    return found;
}

std::vector<ActivityRecord> read_stored_activities(const std::string& data_dir, const char* number) {
    std::vector<ActivityRecord> out;
    const int h = open_stored_file(data_dir + "/P4.DAT");
    const std::string key = stored_record_number(number);
    ActivityRecord a{};
    start_read(h, 0, key.c_str());
    // Reading goes forward from the key and stops at the first record with another number, or when
    // a read fails.
    while (read_forward(h, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, key.data(), kRecordIdSize) == 0) {
        out.push_back(a);
        a = ActivityRecord{};
    }
    close_all_files();
    return out;
}

std::vector<std::string> read_stored_records(const std::string& path) {
    close_all_files();
    reset_run_settings();
    init_file_table();
    int h = 0;
    std::vector<std::string> out;
    // Unlike open_stored_file, a failed open is no test failure here.
    if (open_file(&h, path.c_str(), kModeReadOnly) != 0) return out;
    start_read(h, 0, "");
    std::vector<unsigned char> buffer(8192);
    while (read_forward(h, 0, buffer.data(), static_cast<uint16_t>(buffer.size())) == 0) {
        uint16_t length = 0;
        std::memcpy(&length, buffer.data(), sizeof length);
        // The length counts from the start of the buffer, so the returned bytes include the length
        // word itself.
        out.emplace_back(reinterpret_cast<const char*>(buffer.data()), length);
    }
    close_all_files();
    return out;
}

bool restart_record_left(const std::string& task_file_path) {
    for (const std::string& r : read_stored_records(task_file_path))
        if (r.size() > 14 && r.substr(12, 2) == "RS") return true;
    return false;
}
