// The demo's CONTROL.SYS and CODES.SYS as the programs read them: every
// form loads, its fields lie on the form's rows without running off the
// screen or over its text, every help id it names has a page, every field
// the desk's record pages edit has a help page, and the list "Tests" holds
// the nine tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/forms/form_engine.h"
#include "lib/records/record_text.h"
#include "tests/lib/forms_fixture.h"

namespace {

class DemoForms : public ScreenFixture {
protected:
    void SetUp() override {
        build(sampledb::demo_description().c_str());
        run_settings().form_block = block_.data();
    }
    // The keys of every record of a file, in key order.
    std::vector<std::string> keys_of(const char* file, size_t key_length) {
        std::vector<std::string> keys;
        int h = 0;
        EXPECT_EQ(open_file(&h, file, kModeReadOnly), 0);
        std::vector<unsigned char> buf(kFormBlockBytes + 16, 0);
        start_read(h, 0, "");
        while (read_forward(h, 0, buf.data(), static_cast<uint16_t>(buf.size())) == 0)
            keys.emplace_back(reinterpret_cast<char*>(buf.data()) + 2, key_length);
        return keys;
    }
    bool help_exists(int help, const std::string& id) {
        char record[1400];
        return read_record(help, id.c_str(), record, sizeof record) == 0;
    }
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockBytes, 0);
};

TEST_F(DemoForms, EveryFormLoadsAndItsFieldsFitTheScreen) {
    const std::vector<std::string> ids = keys_of("CONTROL.SYS", 6);
    const std::set<std::string> have(ids.begin(), ids.end());
    for (const char* needed : {"OPFM41", "OPFM42"}) EXPECT_TRUE(have.count(needed)) << needed;
    int control = 0, help = 0;
    ASSERT_EQ(open_file(&control, "CONTROL.SYS", kModeReadOnly), kAlreadyOpen);
    ASSERT_EQ(open_file(&help, "HELP.SYS", kModeReadOnly), 0);
    for (const std::string& id : ids) {
        ASSERT_EQ(read_form(control, id.c_str()), 0) << id;
        FormDefinition* form = current_form();
        for (int k = 0; k < kFormKeys; ++k) {
            const std::string help_id(field_text(form->help_ids[k]));
            if (!help_id.empty()) {
                EXPECT_TRUE(help_exists(help, help_id)) << id << " key " << k + 1 << " " << help_id;
            }
        }
        // The background, drawn alone, marks the cells the fields must not cover.
        std::memset(screen_cells(), 0, sizeof(uint16_t) * kScreenCells);
        draw_form();
        for (FormField* f : form_fields(form)) {
            const std::string name(field_text(f->name, sizeof f->name));
            EXPECT_GE(f->row, 4) << id << " " << name;
            EXPECT_LE(f->row, 20) << id << " " << name;
            EXPECT_LE(f->column + field_shown_width(f), 79) << id << " " << name;
            for (int c = f->column; c < f->column + field_shown_width(f); ++c)
                EXPECT_EQ(screen_cells()[f->row * kScreenColumns + c] & 0xFF, ' ') << id << " " << name << " col " << c;
            // Every field typed into has its page (F1 never does nothing).
            const std::string help_id(field_text(f->help_id, sizeof f->help_id));
            if (f->access != 0 || !help_id.empty()) {
                EXPECT_TRUE(!help_id.empty() && help_exists(help, help_id)) << id << " " << name << " " << help_id;
            }
        }
    }
}

TEST_F(DemoForms, EveryFieldTheDesksPagesEditHasAHelpPage) {
    int volume = 0, help = 0;
    ASSERT_EQ(open_file(&volume, "VOLUME.SYS", kModeReadOnly), 0);
    ASSERT_EQ(open_file(&help, "HELP.SYS", kModeReadOnly), 0);
    for (const char* kind : {"31", "32", "33", "34", "03", "09", "04"}) {
        char key[13];
        std::snprintf(key, sizeof key, "%-2.2s%-10.10s", kind, "DEMO");
        ASSERT_EQ(read_screen_form(volume, key), 0) << kind;
        for (FormField* f : form_fields(current_form())) {
            if (f->access == 0) continue;
            const std::string name(field_text(f->name, sizeof f->name));
            const std::string help_id(field_text(f->help_id, sizeof f->help_id));
            EXPECT_TRUE(!help_id.empty() && help_exists(help, help_id)) << kind << " " << name << " " << help_id;
        }
    }
}

TEST_F(DemoForms, PickingFormsLeaveTheProgramsPlacesFree) {
    int control = 0;
    ASSERT_EQ(open_file(&control, "CONTROL.SYS", kModeReadOnly), 0);
    ASSERT_EQ(read_form(control, "OPFM41"), 0);
    draw_form();
    auto blank = [](int row, int column, int count) {
        for (int c = column; c < column + count; ++c)
            if ((screen_cells()[row * kScreenColumns + c] & 0xFF) != ' ') return false;
        return true;
    };
    EXPECT_TRUE(blank(10, 21, 10));   // the record number typed
    EXPECT_TRUE(blank(12, 1, 78));    // the record found
    EXPECT_TRUE(blank(20, 2, 22));    // the count
    ASSERT_EQ(read_form(control, "OPFM42"), 0);
    draw_form();
    for (int row = 7; row <= 16; ++row) EXPECT_TRUE(blank(row, 5, 60)) << row;   // key paths, tests, values
}

TEST_F(DemoForms, CodesSysHoldsTheNineTests) {
    const std::vector<std::string> keys = keys_of("CODES.SYS", 3);
    std::set<std::string> tests;
    for (const std::string& k : keys)
        if (k[0] == '2') tests.insert(k.substr(1, 2));
    EXPECT_EQ(tests, (std::set<std::string>{"PM", "NE", "LT", "GT", "LE", "GE", "EQ", "NF", "SF"}));
}

}  // namespace
