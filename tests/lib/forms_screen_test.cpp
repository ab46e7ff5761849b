// A form read from CONTROL.SYS (and a record screen from VOLUME.SYS) drawn,
// painted, cleared and defaulted, then edited with scripted keys: the
// checks that keep the cursor in a field, help keys, the F7 list, hidden
// input, display-only fields at the ends, and kinds that hand back control.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/dates/calendar.h"
#include "lib/forms/form_engine.h"
#include "lib/screen/screen_output.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/forms_fixture.h"

namespace {

// Forms are drawn, painted, cleared and edited here against a small database built from this
// description. Before each test the fixture builds it, reads TSTFRM into block_ and blanks
// record_. A test then puts values into the record or plays a key script through edit(), and
// checks the returned key, the record bytes and the screen, either live or as kept at a Break.
// Field offsets are byte positions in record_ and the list order gives the field indexes, so a
// change here shifts the numbers the tests expect.
const char* kFixture = R"yaml(
databases:
  - {name: TEST, title: "Test", data_dir: ""}
messages:
  0: "Press a key:"
  19: "Letter chooses"
  21: "Nothing matches"
  30: "No memory"
  73: "End of list"
  582: "No help here"
help:
  FL-001: {lines: ["Name help"]}
  FK-903: {lines: ["Find key help"]}
codes:
  "3": [[AK, Alaska], [CA, California]]
  "0": [[CAL, Call]]
forms:
  - id: TSTFRM
    keys:
      F1: [Help, FK-901]
      F3: [Find, FK-903]
      F7: [Search, FK-907]
      F10: [Save, FK-910]
    text:
      - {row: 5, column: 10, text: "Title"}
      - {row: 3, column: 78, text: "ABCD"}
    fields:
      - {name: Name, help: FL-001, row: 6, column: 10, type: A, offset: 0, length: 10, width: 30}
      - {name: State, row: 6, column: 40, type: A, offset: 30, length: 2, check: code,
         code: {file: P3.DAT, prefix: "3", offset: 12, length: 20, column: 45, row: 6}}
      - {name: Phone, row: 8, column: 10, type: P, offset: 40, length: 10, width: 20}
      - {name: Flag, row: 8, column: 40, type: A, offset: 60, length: 1, check: list, list: ",A,B,"}
      - {name: Count, row: 10, column: 10, type: S, offset: 62, length: 3, check: range, range: [0, 100]}
      - {name: Due, row: 10, column: 40, type: D, offset: 64, length: 8, default: "~~~~~~~~"}
      - {name: Note, row: 12, column: 10, type: a, offset: 72, length: 10, access: 0}
      - {name: Secret, row: 12, column: 40, type: A, offset: 82, length: 4, access: 2}
      - {name: Code, row: 14, column: 10, type: A, offset: 86, length: 3, check: code, returns: true,
         code: {file: P3.DAT, prefix: "0", offset: 12, length: 20, column: 20, row: 14}}
)yaml";

// Positions in the fields list of kFixture, counted from 0. Phone, index 2, has no constant and
// appears as a plain 2 in the tests.
constexpr int kName = 0, kState = 1, kFlag = 3, kCount = 4, kDue = 5, kNote = 6, kSecret = 7, kCode = 8;

// build() empties this list, so g_seen[0] is the screen at the first Break of the running test.
std::vector<std::vector<std::string>>& g_seen = seen_screens();

class FormScreen : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        // Must follow build(), which resets the run settings, and precede read_form, whose result
        // the tests look for in block_.
        run_settings().form_block = block_.data();
        // Fixes today as 9 March 2026, so the default date of Due has one known result, 20260309.
        fix_time_of_day(2026, 3, 9);
        ASSERT_EQ(open_file(&control_, "CONTROL.SYS", kModeReadOnly), 0);
        ASSERT_EQ(read_form(control_, "TSTFRM"), 0);
        std::memset(record_, ' ', sizeof record_);
        // Count is a two-byte binary number, not text. Left as two blanks it would read as 0x2020,
        // or 8224, far outside its range of 0 to 100.
        std::memset(record_ + 62, 0, 2);
    }
    void TearDown() override {
        set_epoch_source(nullptr);
        // The base class closes the files and drops the form_block pointer while block_ still
        // exists.
        ScreenFixture::TearDown();
    }
    FormField* field(int i) { return form_fields(current_form())[static_cast<size_t>(i)]; }
    // Copies no terminating zero, so the blanks after the text stay: "Bob" at offset 0 leaves a
    // ten-character value padded with seven blanks.
    void put(int offset, const char* text) { std::memcpy(record_ + offset, text, std::strlen(text)); }
    // edit_form over all fields from `start`; every key of the script is used.
    uint16_t edit(const std::string& script, int start, int first = 0, int last = 0) {
        EXPECT_TRUE(keyboard_use_script(script)) << script;
        const uint16_t key = edit_form(first, last, start, &current_, &next_, records_);
        // Keys left over mean that edit_form returned sooner than the script intended, even if the
        // returned key happens to match.
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return key;
    }
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockBytes, 0);
    int control_ = 0;
    unsigned char record_[200] = {};
    // The values the tests set and check all lie in the first record; the other three places stay
    // null.
    unsigned char* records_[4] = {record_, nullptr, nullptr, nullptr};
    // Starting at -1 keeps a result that was never set from passing for field 0, which is a valid
    // answer.
    int current_ = -1;
    int next_ = -1;
};

TEST_F(FormScreen, DrawPlacesTheTextMarksScrollingFieldsAndShowsTheKeys) {
    draw_form();
    EXPECT_EQ(screen_text(5, 10, 5), "Title");
    EXPECT_EQ(screen_text(3, 78, 2), "AB");
    EXPECT_EQ(screen_text(4, 0, 2), "CD");   // past column 79 onto the next row
    // Name starts at column 10 and shows 10 characters, so the marker stands in column 20, just
    // after the window.
    EXPECT_EQ(screen_char(6, 20), 16);      // width 30 over a window of 10
    // The low four bits of the attribute are the foreground colour; the background is left out of
    // the comparison.
    EXPECT_EQ(screen_attr(6, 20) & 0x0F, run_settings().prompt_colour & 0x0F);
    // Phone is also wider than its window, 20 over 10, so the width alone does not decide the
    // marker.
    EXPECT_NE(screen_char(8, 20), 16);      // a phone field never has the marker
    EXPECT_NE(screen_text(22).find("F1 Help"), std::string::npos);
    EXPECT_NE(screen_text(23).find("F7 Search"), std::string::npos);
}

TEST_F(FormScreen, PaintShowsTheFirstInFullTheRestTrimmedAndNeverAHiddenValue) {
    draw_form();
    // The filler shows which cells painting writes: Name overwrites all ten, Note only the two of
    // "Hi", and Secret none.
    for (int c = 10; c < 20; ++c) {
        write_text_at(6, c, 7, "x", 0);
        write_text_at(12, c, 7, "x", 0);
    }
    write_text_at(12, 40, 7, "yyyy", 0);
    put(0, "Bob");
    put(30, "CA");
    put(72, "Hi");
    put(82, "PASS");
    paint_form_values(0, 0, records_);
    EXPECT_EQ(screen_text(6, 10, 10), "Bob       ");
    EXPECT_EQ(screen_text(6, 40, 2), "CA");
    // The description is found under prefix 3 plus the value CA, and is padded with blanks to its
    // 20 columns.
    EXPECT_EQ(screen_text(6, 45, 20), "California          ");
    EXPECT_EQ(screen_text(12, 10, 10), "Hixxxxxxxx");
    EXPECT_EQ(screen_text(12, 40, 4), "yyyy");
    EXPECT_EQ(screen_attr(6, 10) & 0x0F, run_settings().data_colour & 0x0F);
}

TEST_F(FormScreen, ClearBlanksShownWidthsAndDescriptions) {
    put(0, "Bob");
    put(30, "CA");
    paint_form_values(0, 0, records_);
    // Fills the whole row so that the far edge of the clearing shows: Due covers columns 40 to 49,
    // and column 50 must keep its z.
    for (int c = 0; c < 80; ++c) write_text_at(10, c, 7, "z", 0);
    clear_form_fields(0);
    EXPECT_EQ(screen_text(6, 10, 10), std::string(10, ' '));
    EXPECT_EQ(screen_text(6, 45, 20), std::string(20, ' '));
    EXPECT_EQ(screen_text(10, 40, 10), std::string(10, ' '));   // a date shows 10 wide
    EXPECT_EQ(screen_char(10, 50), 'z');
}

TEST_F(FormScreen, ClearRecordFieldsEmptiesEditedValuesAndResolvesDefaultDates) {
    put(0, "Bob");
    put(72, "Kept");
    const int16_t count = 42;
    std::memcpy(record_ + 62, &count, 2);
    clear_record_fields(0, 0, records_);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_), 10), std::string(10, ' '));
    // Starts away from zero, so the 0 expected below can only come from the record.
    int16_t after = -1;
    std::memcpy(&after, record_ + 62, 2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 64, 8), "20260309");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 72, 4), "Kept");   // display-only
}

// A refused value leaves the cursor where it was, so Esc is pressed in the starting field; an
// accepted one moves on first, and Esc falls in the next field. Thus "50" in Count ends in Due,
// while "200" stays in Count.
TEST_F(FormScreen, ChecksKeepTheCursorInTheFieldUntilTheValuePasses) {
    struct Case {
        int start;
        const char* script;
        int current;   // the field Esc was pressed in
    };
    const Case cases[] = {
        {kFlag, "\"C\" Enter Esc", kFlag},     // not in ,A,B,
        {kFlag, "\"A\" Esc", kCount},         // a full field ends as Enter
        {kFlag, "Enter Esc", kCount},          // blank passes
        {kCount, "\"200\" Enter Esc", kCount},   // outside 0 to 100
        {kCount, "\"50\" Enter Esc", kDue},
        {kState, "\"ZZ\" Enter Esc", kState},  // not a code
        {kState, "Enter Esc", 2},              // blank passes
    };
    for (const Case& c : cases) {
        // The cases share one record, so a value accepted in one would otherwise still be there in
        // the next.
        std::memset(record_, ' ', sizeof record_);
        std::memset(record_ + 62, 0, 2);
        draw_form();
        EXPECT_EQ(edit(c.script, c.start), keys::kEsc) << c.script;
        EXPECT_EQ(current_, c.current) << c.script;
    }
}

TEST_F(FormScreen, UnknownCodeShowsNotFound) {
    draw_form();
    edit("\"ZZ\" Enter Break Esc", kState);
    // Stops the test here if no screen was kept, since the next line indexes the list.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][6].substr(45, 20), "Not Found           ");
}

// The three letters fill the field, which ends it as Enter without that key in the script. XYZ is
// not among the codes of prefix 0, yet control goes back to the caller with both field numbers
// set.
TEST_F(FormScreen, FieldOfKindFiveHandsBackControlWithTheNextField) {
    draw_form();
    EXPECT_EQ(edit("\"XYZ\"", kCode), keys::kEnter);
    EXPECT_EQ(current_, kCode);
    EXPECT_EQ(next_, 0);   // the last field: on to the first
}

TEST_F(FormScreen, F1ShowsTheFieldHelpAndShiftKeysTheKeyHelpWhenLabelled) {
    draw_form();
    // Each Esc closes a help page and not the form; otherwise edit() would find keys left over.
    // Shift-F4 ends the edit, and its key code comes back.
    EXPECT_EQ(edit("F1 Break Esc Shift-F3 Break Esc Shift-F4", kName), 0x5700);
    ASSERT_EQ(g_seen.size(), 2u);
    auto shows = [](const std::vector<std::string>& rows, const char* text) {
        for (const std::string& r : rows)
            if (r.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shows(g_seen[0], "Name help"));
    EXPECT_TRUE(shows(g_seen[1], "Find key help"));
    EXPECT_EQ(current_, kName);   // Shift-F4 has no label: handed back from the same field
    EXPECT_EQ(next_, kName);
}

TEST_F(FormScreen, F1OnAFieldWithoutAHelpPageSaysSoAndStaysInTheField) {
    draw_form();
    // Enter is taken by the message. Had it reached the blank State field, the cursor would have
    // moved on to Phone.
    EXPECT_EQ(edit("F1 Break Enter Esc", kState), keys::kEsc);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_NE(g_seen[0][22].find("No help here"), std::string::npos) << g_seen[0][22];
    EXPECT_EQ(current_, kState);
}

TEST_F(FormScreen, HiddenFieldShowsStarsAndKeepsTheValue) {
    draw_form();
    // Break comes before Enter, so the screen is kept while the typed value is still being edited.
    edit("\"AB\" Break Enter Esc", kSecret);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][12].substr(40, 2), "**");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 82, 4), "AB  ");
}

// A display-only field at the end of the range turns the cursor back, since going further would
// leave the range. Between two editable fields it is passed over: Left from Secret, index 7, skips
// Note at 6 and stops in Due at 5.
TEST_F(FormScreen, DisplayOnlyFieldsArePassedOverInTheDirectionOfTravel) {
    draw_form();
    // End lands on the display-only last field, then goes back to Due.
    edit("End Esc", kName, 0, kNote);
    EXPECT_EQ(current_, kDue);
    // Home lands on the display-only first field, then goes on to Secret.
    edit("Home Esc", kSecret, kNote, kSecret);
    EXPECT_EQ(current_, kSecret);
    // Left from Secret passes back over Note.
    edit("Left Esc", kSecret);
    EXPECT_EQ(current_, kDue);
}

TEST_F(FormScreen, F7ListsTheCodesAndAChoiceMovesOn) {
    draw_form();
    // Two states listed (two keys at each record), then the end question.
    edit("Break F7 Right Right Right Right \"b\" Esc", kState);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 30, 2), "CA");
    EXPECT_EQ(current_, 2);
    ASSERT_EQ(g_seen.size(), 1u);
    // Three columns for the key name and its blank, then the 12 of the label, which starts at
    // column 20.
    EXPECT_EQ(g_seen[0][23].substr(17, 15), "F7 List        ");
}

TEST_F(FormScreen, LeavingFromACodedFieldPutsTheFormsF7LabelBack) {
    draw_form();
    edit("Esc", kState);
    // Index 6 is F7. The label changes to List while the cursor is in a coded field, so both the
    // form in memory and the screen must get Search back.
    EXPECT_EQ(std::string(current_form()->key_labels[6], 12), "Search      ");
    EXPECT_EQ(screen_text(23, 20, 12), "Search      ");
}

TEST_F(FormScreen, TheF7LabelIsBlankedOnAnUncodedFieldAfterACodedOne) {
    draw_form();
    edit("Enter Break Esc", kState);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][23].substr(20, 12), std::string(12, ' '));
}

// A VOLUME.SYS record is the form with a 12-byte key put in after its two-byte length. Reading it
// must take the key out again and lower the length by 12, because the comparison includes those
// first two bytes.
TEST_F(FormScreen, RecordScreenOfVolumeIsReadAsTheSameForm) {
    const std::vector<unsigned char> form(block_.begin(), block_.end());
    uint16_t length = 0;
    std::memcpy(&length, form.data(), 2);
    std::vector<unsigned char> record(length + 12u, 0);
    const uint16_t stored_length = static_cast<uint16_t>(length + 12);
    std::memcpy(record.data(), &stored_length, 2);
    std::memcpy(record.data() + 2, "31TEST      ", 12);
    // The form's own length word is skipped, so length - 2 bytes go in at 14 and end exactly at
    // length + 12.
    std::memcpy(record.data() + 14, form.data() + 2, length - 2u);
    int volume = 0;
    ASSERT_EQ(open_file(&volume, "VOLUME.SYS", kModeNormal), 0);
    ASSERT_EQ(write_record(volume, "31TEST      ", record.data(), record.size()), 0);
    // Wipes the form left by SetUp, so the match below can only come from the new read.
    std::fill(block_.begin(), block_.end(), 0);
    ASSERT_EQ(read_screen_form(volume, "31TEST      "), 0);
    EXPECT_TRUE(std::equal(form.begin(), form.begin() + length, block_.begin()));
    EXPECT_EQ(form_fields(current_form()).size(), 9u);
    // A key with no record gives status 4.
    EXPECT_EQ(read_screen_form(volume, "31NONE      "), 4);
}

// A form record of `fields` minimal entries, its field area starting at
// `first` (counted from the end of the header).
std::vector<unsigned char> form_record(const char* id, int fields, uint16_t first = 0) {
    std::vector<unsigned char> r(kFormBlockBytes, 0);
    auto* form = reinterpret_cast<FormDefinition*>(r.data());
    std::memcpy(form->form_id, id, 6);
    form->first_field_offset = first;
    form->fields_size = static_cast<uint16_t>(fields * sizeof(FormField));
    for (int i = 0; i < fields; ++i) {
        // With first at 60000 even entry 0 falls outside the block, so the header names a field
        // area that the record does not hold.
        const size_t at = kFormHeaderBytes + first + i * sizeof(FormField);
        if (at + sizeof(FormField) > r.size()) break;   // a field area outside the block stays unwritten
        auto* f = reinterpret_cast<FormField*>(r.data() + at);
        f->entry_size = sizeof(FormField);
        f->row = static_cast<uint8_t>(4 + i % 16);
        f->type = 0;
        f->length = 1;
        f->access = kAccessEdited;
    }
    // Capped at the block size so the record can still be written, while first_field_offset and
    // fields_size keep their uncapped values.
    form->length = static_cast<uint16_t>(std::min(kFormBlockBytes, kFormHeaderBytes + first + form->fields_size));
    r.resize(form->length);
    return r;
}

TEST_F(FormScreen, DamagedFormRecordsAreRefused) {
    int control = 0;
    ASSERT_EQ(open_file(&control, "CONTROL.SYS", kModeReadOnly), kAlreadyOpen);
    // SetUp opened the file read-only, and the open above only fetched that handle. It has to be
    // closed before the file can be opened for writing.
    close_file(control);
    ASSERT_EQ(open_file(&control, "CONTROL.SYS", kModeNormal), 0);
    struct Case {
        const char* id;
        std::vector<unsigned char> record;
    } cases[] = {
        {"OUTSID", form_record("OUTSID", 1, 60000)},                      // fields outside the block
        {"MANYFL", form_record("MANYFL", kMaxFormFields + 1)},            // more fields than the editor keeps
    };
    // Puts a good form with nine fields in the block first, so an empty field list after a refusal
    // shows that the old form is not left in use.
    ASSERT_EQ(read_form(control, "TSTFRM"), 0);
    for (Case& c : cases) {
        ASSERT_EQ(write_record(control, c.id, c.record.data(), c.record.size()), 0) << c.id;
        EXPECT_EQ(read_form(control, c.id), kDamagedRecord) << c.id;
        EXPECT_TRUE(form_fields(current_form()).empty()) << c.id;
    }
    // The limit itself is allowed: kMaxFormFields entries load, and one more is refused.
    const std::vector<unsigned char> most = form_record("MOSTFL", kMaxFormFields);
    ASSERT_EQ(write_record(control, "MOSTFL", most.data(), most.size()), 0);
    EXPECT_EQ(read_form(control, "MOSTFL"), 0);
}

}  // namespace
