// A small database for the report-output and mail tests: the messages
// they show, an address book with people and groups (one group holding
// itself through another), and helpers to run code with a key script and
// to see the screen at each "Break" of it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/output/report_output.h"
#include "lib/output/printer_translation.h"
#include "lib/records/output_records.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

// The message numbers are those the output code asks for, with short texts the tests can search
// for. SELF lists itself directly, and SALES comes back to itself through TEAM2, so expanding a
// group must stop at names already visited.
inline const char* kOutputFixture = R"yaml(
messages:
  0: "Press a key:"
  20: "Next page"
  40: "End of report"
  41: "Not selected"
  42: "No paper"
  43: "Printer I/O error"
  44: "No printer %s"
  80: "Queue busy"
  328: "No address book"
  329: "No recipients"
  330: "%s is not in the book"
  490: "Please type a file name"
  499: "Disk full"
email:
  people:
    - {id: ANN, name: "Ann Marsh", address: "ann@example.com"}
    - {id: BOB, name: "Bob Ellery", address: "bob@example.com"}
    - {id: CAT, name: "Cat Vale", address: "cat@example.com"}
  groups:
    - {id: SALES, name: "Sales", members: [ANN, TEAM2]}
    - {id: TEAM2, name: "Team two", members: [BOB, SALES, CAT]}
    - {id: SELF, name: "Self", members: [SELF, ANN]}
)yaml";

// The list lives inside an inline function, so all test files of a program share one list, and it
// is built on first use even when another global refers to it at start-up.
inline std::vector<std::vector<std::string>>& seen_screens() {
    static std::vector<std::vector<std::string>> screens;
    return screens;
}

// The whole screen is copied row by row, so a test can index it as screen, row, column after the
// screen has changed.
inline void remember_output_screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < kScreenRows; ++r) rows.push_back(screen_text(r));
    seen_screens().push_back(rows);
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        // A failed build leaves this function only. A derived set-up goes on with its own lines,
        // but the test framework then skips the test body.
        ASSERT_EQ(sampledb::build(fixture(), "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::current_path("db");
        init_file_table();
        reset_text_screen();
        reset_run_settings();
        // Every character starts out as '?', so a test sets just the codes it needs and any other
        // translated character stands out.
        std::memset(printer_translation().codes, '?', sizeof printer_translation().codes);
        std::memcpy(run_settings().user_code, "ANN ", 4);
        // The list outlives each test, so screens from the one before must be dropped.
        seen_screens().clear();
        set_break_handler(remember_output_screen);
    }
    void TearDown() override {
        set_break_handler(nullptr);
        close_all_files();
    }
    // The text is asked for in SetUp and not in a constructor, where a derived class's override
    // would not be called yet.
    virtual std::string fixture() const { return kOutputFixture; }

    // Runs f with the key script and checks that every key was used.
    template <typename F>
    void with_keys(const char* script, F f) {
        // If the script cannot be read, f does not run, since it would wait for keys that never
        // come.
        ASSERT_TRUE(keyboard_use_script(script));
        f();
        // Keys left over mean that the code asked fewer questions than the test expects.
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
    }

    static void set_string(int n, const std::string& bytes) {
        char* s = run_settings().output.control_strings[n];
        // The whole slot is cleared first, so a shorter string leaves no tail of a longer one. The
        // bytes must be fewer than the slot size to keep a terminator.
        std::memset(s, 0, kControlStringSize);
        std::memcpy(s, bytes.data(), bytes.size());
    }
    static void choose_file(const std::string& name) {
        OutputSettings& out = run_settings().output;
        out.destination = kToFile;
        // The name field is padded with blanks and has no terminator; a longer name is cut at the
        // field's size.
        std::memset(out.file_name, ' ', sizeof out.file_name);
        std::memcpy(out.file_name, name.data(), std::min(name.size(), sizeof out.file_name));
    }
    TempDir tmp_;
};
