// The fixture the form and pick-list tests share: a database built from a
// description into a fresh directory that is the current one, a blank
// screen, fresh run settings, and the screens seen at each "Break" of a
// key script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

// What the screen showed at each "Break" of the key script.
inline std::vector<std::vector<std::string>>& seen_screens() {
    static std::vector<std::vector<std::string>> seen;
    return seen;
}

inline void remember_screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < kScreenRows; ++r) rows.push_back(screen_text(r));
    seen_screens().push_back(rows);
}

class ScreenFixture : public ::testing::Test {
protected:
    void build(const char* description) {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(description, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::current_path("db");
        init_file_table();
        reset_text_screen();
        reset_run_settings();
        seen_screens().clear();
        set_break_handler(remember_screen);
    }
    void TearDown() override {
        set_break_handler(nullptr);
        set_key_bar_source(nullptr);
        run_settings().form_block = nullptr;
        close_all_files();
    }
    TempDir tmp_;
};
