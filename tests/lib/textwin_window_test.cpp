// The repeating-field and text windows under the scripted keyboard, over a
// form built in the form block: F2 and F4 on the values, the keys that end
// the window, the key labels shown and put back, the screen restored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "lib/textwin/field_windows.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "lib/files/file_table.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Runs the field windows on a form with a single field that is built by hand in memory. SetUp
// builds the form, paints the screen with a pattern and keeps a copy; a test then plays a key
// script into a window and checks the values, the returned key, the labels and the screen. To look
// at the screen while the window is still open, a script contains Break, whose handler stores all
// rows here. The form block, the break handler and the key bar source are global, so TearDown
// takes them out again.
std::vector<std::vector<std::string>> g_seen;
// Serves as the break handler, which gets no arguments, so the copy goes to a global.
void remember_screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < kScreenRows; ++r) rows.push_back(screen_text(r));
    g_seen.push_back(rows);
}

class FieldWindows : public ::testing::Test {
protected:
    void SetUp() override {
        reset_text_screen();
        reset_run_settings();
        // The run settings and field_ point into this buffer, so it must not be resized after this
        // line.
        block_.assign(kFormBlockBytes, 0);
        run_settings().form_block = block_.data();
        FormDefinition* form = current_form();
        for (int k = 0; k < kFormKeys; ++k) put_text(form->key_labels[k], kFormLabelWidth, "Key " + std::to_string(k + 1));
        std::memcpy(form->help_ids, "HELP01", 6);
        form->first_field_offset = 1;   // an empty background text
        // The field follows the header and the one byte of background text; this 1 has to agree
        // with first_field_offset.
        field_ = reinterpret_cast<FormField*>(block_.data() + kFormHeaderBytes + 1);
        field_->entry_size = sizeof(FormField);
        form->fields_size = field_->entry_size;
        put_text(field_->name, sizeof field_->name, "Codes");
        field_->row = 6;
        field_->column = 10;
        field_->access = kAccessEdited;
        install_form_key_bar();
        g_seen.clear();
        set_break_handler(remember_screen);
        uint16_t* cells = screen_cells();
        // The letters repeat every 26 cells, and 80 is no multiple of 26, so a row put back in the
        // wrong place shows up. The copy is taken last, when the form is complete.
        for (int i = 0; i < kScreenCells; ++i) cells[i] = static_cast<uint16_t>(0x1700 | ('a' + i % 26));
        before_ = std::vector<uint16_t>(cells, cells + kScreenCells);
    }
    void TearDown() override {
        set_break_handler(nullptr);
        set_key_bar_source(nullptr);
        run_settings().form_block = nullptr;
    }
    // The values lie one after another without separators, so the text passed to the window must
    // hold length * values bytes.
    void repeating(uint8_t type, uint8_t length, uint8_t values) {
        field_->type = type;
        field_->length = length;
        field_->width = length;
        field_->line_count = values;
    }
    template <typename F>
    uint16_t with_keys(const char* script, F f) {
        // A bad script fails here. Keys left over mean that the window ended too early, so a
        // passing script ended on its last key.
        EXPECT_TRUE(keyboard_use_script(script));
        const uint16_t key = f();
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return key;
    }
    uint16_t edit_values(std::string& values, const char* script) {
        // The field's record number is 0 in the zeroed block, so its values are read from the
        // first pointer.
        unsigned char* records[4] = {reinterpret_cast<unsigned char*>(values.data()), nullptr, nullptr, nullptr};
        return with_keys(script, [&] { return edit_repeating_field(field_, records, field_->row, field_->column); });
    }
    // Every cell but the field's own place is as it was.
    void expect_screen_restored_but(int row, int column, int width) {
        const uint16_t* cells = screen_cells();
        for (int i = 0; i < kScreenCells; ++i) {
            const int r = i / kScreenColumns, c = i % kScreenColumns;
            if (r == row && c >= column && c < column + width) continue;
            // The clock's cells may change by themselves and are left out.
            if (r == kClockRow && c >= kClockColumn) continue;
            ASSERT_EQ(cells[i], before_[i]) << "row " << r << " column " << c;
        }
    }
    std::vector<unsigned char> block_;
    FormField* field_ = nullptr;
    std::vector<uint16_t> before_;
};

TEST_F(FieldWindows, F2DeletesAValueAndF4InsertsOne) {
    repeating(kUpperAlpha, 3, 5);
    std::string values = "AAABBBCCCDDDEEE";
    // The two Downs reach CCC. DDD and EEE move up, and the place freed at the end is filled with
    // NULs, not blanks; the expected string needs its length of 15 because of them.
    EXPECT_EQ(edit_values(values, "Down Down F2 Esc"), keys::kEnter);
    EXPECT_EQ(values, std::string("AAABBBDDDEEE\0\0\0", 15));

    values = "AAABBBCCCDDDEEE";
    // F4 opens an empty value at the first place, the others move down and EEE drops off the end.
    // Break then takes the picture.
    EXPECT_EQ(edit_values(values, "F4 Break Esc"), keys::kEnter);
    EXPECT_EQ(values, "   AAABBBCCCDDD");   // the value edited again comes back blank-padded
    // The window stands at column 42, its title the field's name, the labels set for it.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_NE(g_seen[0][3].find("Codes"), std::string::npos);
    // Value k stands in row 4 + k. The new value is being edited, and its blanks show as
    // underscores.
    EXPECT_EQ(g_seen[0][4].substr(42, 5), "___  ");
    EXPECT_EQ(g_seen[0][5].substr(42, 5), "AAA  ");
    EXPECT_EQ(g_seen[0][8].substr(42, 5), "DDD  ");
    EXPECT_NE(g_seen[0][22].find("Delte Field"), std::string::npos);   // a label of 12 loses a letter
    EXPECT_NE(g_seen[0][22].find("Insrt Field"), std::string::npos);
    EXPECT_EQ(g_seen[0][22].find("Key 1"), std::string::npos);

    // Afterwards: the labels back, the screen restored, value 0 at the field's place.
    EXPECT_EQ(field_text(current_form()->key_labels[1], kFormLabelWidth), "Key 2");
    EXPECT_EQ(std::string(current_form()->help_ids[0], 6), "HELP01");
    EXPECT_EQ(field_->length, 3);
    expect_screen_restored_but(6, 10, 3);
    // The first value is now the blank one, so the field's place shows blanks where the pattern
    // was.
    EXPECT_EQ(screen_text(6, 10, 3), "   ");
}

TEST_F(FieldWindows, KeysThatEndTheWindow) {
    repeating(kUpperAlpha, 3, 3);
    const struct {
        const char* script;
        uint16_t key;
    } cases[] = {
        {"Up", keys::kUp},       {"Shift-Tab", keys::kShiftTab}, {"PgUp", keys::kUp},
        {"Tab", keys::kTab},     {"Down Down Down", keys::kDown}, {"Down Tab F10", keys::kEnter},
        {"End Down", keys::kDown}, {"End Home Left", keys::kLeft}, {"Enter Enter Enter PgDn", keys::kEnter},
    };
    // Up, Down and Left leave from the first or last value in their direction; inside the list
    // they move. Tab ends the window on the first value but not after a Down. A third Enter on
    // three values does not end it either, as PgDn is still read, and PgDn and F10 come back as
    // Enter.
    for (const auto& c : cases) {
        std::string values = "AAABBBCCC";
        EXPECT_EQ(edit_values(values, c.script), c.key) << c.script;
        EXPECT_EQ(values, "AAABBBCCC") << c.script;
    }
}

TEST_F(FieldWindows, TheTextWindowEditsTheLinesAndEndsWithEnter) {
    field_->type = kMultiLineText2;
    field_->length = 10;
    field_->line_count = 3;
    std::string text(30, ' ');
    unsigned char* records[4] = {reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr, nullptr};
    const uint16_t key = with_keys("\"hello world\" Break Esc",
                                   [&] { return edit_text_window(field_, records, field_->row, field_->column); });
    EXPECT_EQ(key, keys::kEnter);
    // The word wraps whole as in the plain block editor, and the rest of the 30 bytes stays blank.
    EXPECT_EQ(text, "hello     world               ");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][3].substr(3, 5), "Codes");
    EXPECT_EQ(g_seen[0][4].substr(3, 10), "hello     ");
    EXPECT_NE(g_seen[0][23].find("Exit"), std::string::npos);
    EXPECT_EQ(g_seen[0][22].find("Key 1"), std::string::npos);
    expect_screen_restored_but(6, 10, 10);
    // The field's place on the form shows just the first line of the text.
    EXPECT_EQ(screen_text(6, 10, 10), "hello     ");
    EXPECT_EQ(field_text(current_form()->key_labels[9], kFormLabelWidth), "Key 10");
}

TEST_F(FieldWindows, TheFormEngineHandsMultiValueFieldsToTheWindows) {
    repeating(kUpperAlpha, 3, 3);
    field_->validation = kKindReturn;   // edit_form hands back after the field
    // Registers the windows with the form engine. The registration is global and is taken back at
    // the end of the test.
    install_text_windows();
    std::string values = "AAABBBCCC";
    unsigned char* records[4] = {reinterpret_cast<unsigned char*>(values.data()), nullptr, nullptr, nullptr};
    int current = -1, next = -1;
    // Down and F2 delete BBB, which shows that edit_form passed the field on to the
    // repeating-field window.
    const uint16_t key = with_keys("Down F2 Esc", [&] { return edit_form(0, 0, 0, &current, &next, records); });
    EXPECT_EQ(values, std::string("AAACCC\0\0\0", 9));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(key, keys::kEnter);
    set_multi_value_editors(nullptr, nullptr);
}

TEST_F(FieldWindows, CodedValuesShowTheirDescriptionsBesideThem) {
    TempDir dir(true);
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build("databases: [{name: DEMO, data_dir: DEMO}]\n"
                              "codes: {\"3\": [[MA, Massachusetts], [ME, Maine]]}\n",
                              dir.path(), &errors), 0) << (errors.empty() ? "" : errors[0]);
    std::strcpy(run_settings().data_dir, "DEMO");
    init_file_table();
    repeating(kUpperAlpha, 2, 3);
    field_->validation = kCheckCode;
    // The descriptor lies directly behind the field, so the entry grows by its size and the form's
    // total has to follow.
    field_->entry_size = sizeof(FormField) + sizeof(ListDescriptor);
    current_form()->fields_size = field_->entry_size;
    const ListDescriptor d = make_list_descriptor("P3.DAT", "3", 12, 20);
    std::memcpy(field_validation(field_), &d, sizeof d);
    // The description's place on the form is row 6, column 50. Inside the window it stands beside
    // its value instead.
    field_validation(field_)[offsetof(ListDescriptor, description_column)] = 50;
    field_validation(field_)[offsetof(ListDescriptor, description_row)] = 6;
    const std::vector<unsigned char> entry(reinterpret_cast<unsigned char*>(field_),
                                           reinterpret_cast<unsigned char*>(field_) + field_->entry_size);

    // Three values of 2 characters, the middle one blank, so ME is shown two rows below MA.
    std::string values = "MA  ME";
    EXPECT_EQ(edit_values(values, "Break Esc"), keys::kEnter);
    ASSERT_EQ(g_seen.size(), 1u);
    // Value at column 42, its description one column after the value's size.
    EXPECT_EQ(g_seen[0][4].substr(42, 16), "MA Massachusetts");
    EXPECT_EQ(g_seen[0][6].substr(42, 8), "ME Maine");
    // The entry is as it was; value 0's description stands at its own place.
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(field_),
                                         reinterpret_cast<unsigned char*>(field_) + field_->entry_size),
              entry);
    EXPECT_EQ(screen_text(6, 50, 13), "Massachusetts");
    // The files are closed before dir goes out of scope and its directory with it.
    close_all_files();
}

}  // namespace
