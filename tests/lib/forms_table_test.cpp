// The form engine's rules as tables: movement between fields, the list and
// range checks, shown texts by type, value sizes, and the walk over the
// field entries of a form block (damaged and overlong forms included).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/forms/form_engine.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Checks the form engine against small fields, entries and form blocks built in memory, each
// answer compared with a table or a fixed value. The movement tests run next_field_index over one
// fixed six-field layout. The check tests append list or range data to a field, and the value
// tests hand raw stored bytes to the formatter. The block tests lay a header and field entries
// into a byte buffer, which form_fields walks directly and edit_form reaches through
// run_settings().form_block. That setting is shared and points into a local buffer, so it must be
// set before edit_form and cleared before the buffer goes.
FormField at(int row, int column) {
    FormField f{};
    f.entry_size = sizeof(FormField);
    f.row = static_cast<uint8_t>(row);
    f.column = static_cast<uint8_t>(column);
    f.access = kAccessEdited;
    return f;
}

// Fields 0 (5,10) 1 (5,30) 2 (5,50) / 3 (7,10) 4 (7,30) / 5 (9,20).
class Movement : public ::testing::Test {
protected:
    void SetUp() override {
        storage_ = {at(5, 10), at(5, 30), at(5, 50), at(7, 10), at(7, 30), at(9, 20)};
        // The pointers are taken only after storage_ is filled, since a later growth or
        // reassignment of the vector could leave them dangling. storage_ owns the fields; fields_
        // only borrows them in the same order.
        for (FormField& f : storage_) fields_.push_back(&f);
    }
    std::vector<FormField> storage_;
    std::vector<FormField*> fields_;
};

TEST_F(Movement, KeysMoveAsTheTableSays) {
    struct Case {
        int from;
        uint16_t key;
        int to;
        // The key is passed by pointer and may be rewritten: Home from field 4 lands on 0 and
        // leaves Enter behind, End from field 1 lands on 5 and leaves Left.
        uint16_t key_after;
        bool ends;
        bool eurochar;
    };
    // Where ends is true the index stays at from. The character rows straddle a limit: 0x80 (128)
    // ends the form without EUROCHAR but moves on with it, while 0xC0 (192) is just above 191 and
    // ends it even then.
    const Case cases[] = {
        {0, keys::kEnter, 1, keys::kEnter, false, false},
        {2, keys::kRight, 3, keys::kRight, false, false},
        {5, keys::kEnter, 0, keys::kEnter, false, false},        // past the last: the first
        {0, keys::kLeft, 5, keys::kLeft, false, false},          // before the first: the last
        {3, 0, 3, 0, false, false},                               // no choice from a list: stay
        {4, keys::kHome, 0, keys::kEnter, false, false},
        {1, keys::kEnd, 5, keys::kLeft, false, false},
        {0, keys::kTab, 1, keys::kTab, false, false},             // same row, to the right
        {2, keys::kTab, 3, keys::kTab, false, false},             // end of a row: the next row down
        {5, keys::kTab, 0, keys::kTab, false, false},             // nothing right or below: the first
        {4, keys::kShiftTab, 3, keys::kShiftTab, false, false},   // same row, to the left
        {3, keys::kShiftTab, 2, keys::kShiftTab, false, false},   // start of a row: last met above
        {0, keys::kShiftTab, 5, keys::kShiftTab, false, false},   // nothing: the last
        {4, keys::kUp, 1, keys::kUp, false, false},               // last above at or left of column 30
        {3, keys::kUp, 0, keys::kUp, false, false},
        {0, keys::kUp, 5, keys::kUp, false, false},
        {0, keys::kDown, 3, keys::kDown, false, false},           // exactly the same column
        {1, keys::kDown, 4, keys::kDown, false, false},
        {2, keys::kDown, 3, keys::kDown, false, false},           // none in column 50: the next field
        {5, keys::kDown, 0, keys::kDown, false, false},
        {1, 'x', 2, 'x', false, false},
        {1, 0x80, 1, 0x80, true, false},
        {1, 0x80, 2, 0x80, false, true},                          // EUROCHAR: up to 191 move on
        {1, 0xC0, 1, 0xC0, true, true},
        {1, keys::kF10, 1, keys::kF10, true, false},
    };
    for (const Case& c : cases) {
        // The call writes through both pointers, so key and ends start fresh for each row.
        uint16_t key = c.key;
        bool ends = false;
        const int to = next_field_index(fields_, 0, 5, c.from, &key, c.eurochar, &ends);
        // std::hex stays in force for the rest of the message, so the field number is printed
        // before it, in decimal.
        EXPECT_EQ(to, c.to) << "from " << c.from << " key " << std::hex << c.key;
        EXPECT_EQ(key, c.key_after) << "from " << c.from << " key " << std::hex << c.key;
        EXPECT_EQ(ends, c.ends) << "from " << c.from << " key " << std::hex << c.key;
    }
}

TEST_F(Movement, SearchesStayWithinFirstAndLast) {
    uint16_t key = keys::kTab;
    bool ends = false;
    // Field 4 has nothing to its right, and field 5 on the row below lies outside 1 to 4, so Tab
    // wraps to the first of the span, 1, and not to field 0.
    EXPECT_EQ(next_field_index(fields_, 1, 4, 4, &key, false, &ends), 1);   // field 5 is outside
    key = keys::kDown;
    // Field 4 shares column 30 with field 1, but with the span ending at 3 there is no match
    // below, so Down falls back to the next field, 2.
    EXPECT_EQ(next_field_index(fields_, 1, 3, 1, &key, false, &ends), 2);   // field 4 is outside
    key = keys::kHome;
    EXPECT_EQ(next_field_index(fields_, 2, 4, 4, &key, false, &ends), 2);
}

// An entry with validation data after it.
struct Entry {
    FormField field;
    // The check data must follow the field directly, as it does in a form block; 40 bytes is the
    // most a test can attach.
    unsigned char data[40];
};

Entry entry_with(uint8_t type, uint8_t length, uint8_t kind, const void* data, size_t size) {
    Entry e{};
    // The entry size counts only the bytes given, not the whole of data, so a size of 0 makes an
    // entry that claims no check data at all.
    e.field.entry_size = static_cast<uint16_t>(sizeof(FormField) + size);
    e.field.type = type;
    e.field.length = length;
    e.field.width = length;
    e.field.validation = kind;
    e.field.access = kAccessEdited;
    std::memcpy(e.data, data, size);
    return e;
}

TEST(FormChecks, ListAcceptsItsValuesAndBlank) {
    const char list[] = ",A,B,";
    // sizeof counts the closing zero too, so the six bytes of the list go in with its terminator.
    Entry e = entry_with(kUpperAlpha, 2, kCheckList, list, sizeof list);
    struct Case {
        const char* value;
        int passes;
    };
    // Values fill the field's two characters, so "A " matches the item A. ",A" does occur in the
    // list text but is refused: a match must be a whole item, not a piece of the string.
    const Case cases[] = {{"A ", 1}, {"B ", 1}, {"  ", 1}, {"AB", 0}, {"C ", 0}, {",A", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(check_value_in_list(&e.field, reinterpret_cast<const unsigned char*>(c.value)), c.passes) << c.value;
    // The same "AB" that failed above passes once the field is display-only: the list binds only
    // what can be typed.
    e.field.access = kAccessShown;
    EXPECT_EQ(check_value_in_list(&e.field, reinterpret_cast<const unsigned char*>("AB")), 1);
}

TEST(FormChecks, RangeByTheStoredFormOfEachNumberType) {
    // Both bounds belong to the range: 0 and 100 pass, -1 and 101 do not.
    const RangeData range{0, 100};
    struct Case {
        uint8_t type;
        double value;
        int passes;
    };
    const Case cases[] = {
        {kInteger, 0, 1},      {kInteger, 100, 1},     {kInteger, -1, 0},     {kInteger, 101, 0},
        {kTinyInteger, 100, 1}, {kTinyInteger, 200, 0}, {kNumeric, 99.5, 1},  {kNumeric, 100.01, 0},
        {kDollar, -0.01, 0},   {kPercent, 50, 1},      {kAlpha, 500, 1},      // a text is not checked
    };
    for (const Case& c : cases) {
        Entry e = entry_with(c.type, 5, kCheckRange, &range, sizeof range);
        // Eight bytes hold the widest stored form, a double. An integer fills the first two and a
        // tiny integer the first one.
        unsigned char value[8] = {};
        if (c.type == kInteger) {
            const int16_t w = static_cast<int16_t>(c.value);
            std::memcpy(value, &w, 2);
        } else if (c.type == kTinyInteger) {
            // 200 is stored as the byte 0xC8, which reads as -56 when signed; it is out of range
            // either way.
            value[0] = static_cast<unsigned char>(c.value);
        } else {
            std::memcpy(value, &c.value, 8);
        }
        EXPECT_EQ(check_value_in_range(&e.field, value), c.passes) << int(c.type) << " " << c.value;
    }
}

TEST(FormChecks, ShortEntryNeverPassesARangeOrList) {
    // The entry ends where the field does, leaving no room for bounds. The value 5 is then refused
    // rather than let through unchecked.
    Entry e = entry_with(kInteger, 3, kCheckRange, "", 0);
    const unsigned char value[2] = {5, 0};
    EXPECT_EQ(check_value_in_range(&e.field, value), 0);
    Entry l = entry_with(kAlpha, 1, kCheckList, "", 0);
    EXPECT_EQ(check_value_in_list(&l.field, reinterpret_cast<const unsigned char*>("A")), 0);
}

TEST(FormValues, ShownTextByType) {
    struct Case {
        uint8_t type;
        uint8_t length;
        std::vector<unsigned char> value;
        std::string shown;
    };
    // Building from the string's own length keeps an embedded zero. The "ab\0cdefg" row needs
    // that, to show that text after the zero comes out as blanks.
    auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    auto word = [](int16_t w) {
        std::vector<unsigned char> v(2);
        std::memcpy(v.data(), &w, 2);
        return v;
    };
    auto real = [](double d) {
        std::vector<unsigned char> v(8);
        std::memcpy(v.data(), &d, 8);
        return v;
    };
    // Zero in a number field shows as blanks of the full width, not as a 0. The tiny integer byte
    // 200 shows as -56, and the international phone is cut to its length of 12 characters.
    const Case cases[] = {
        {kUpperAlpha, 5, bytes("HELLO WORLD"), "HELLO"},
        {kAlpha, 6, bytes(std::string("ab\0cdefg", 8)), "ab    "},
        {kInteger, 5, word(0), std::string(static_cast<size_t>(number_width(5, 0)), ' ')},
        {kInteger, 5, word(-12), format_number(5, 0, -12)},
        {kDollar, 6, real(12.5), format_number(6, 2, 12.5)},
        {kTinyInteger, 3, {7}, "  7"},
        {kTinyInteger, 3, {0}, "   "},
        {kTinyInteger, 4, {200}, " -56"},
        {kTime, 4, bytes("0930"), "09:30"},
        {kDate, 8, bytes("20260115"), "01/15/2026"},
        {kPhone, 10, bytes("2075550100          "), "(207) 555-0100"},
        {kInternationalPhone, 12, bytes("+44 20 7946 0000    "), "+44 20 7946 "},
    };
    for (const Case& c : cases) {
        FormField f{};
        f.type = c.type;
        f.length = c.length;
        std::vector<unsigned char> value = c.value;
        // Padding to 24 bytes keeps reads of the longest stored form, the 20-byte phone, inside
        // the buffer even when a row gives a single byte.
        value.resize(24, ' ');
        EXPECT_EQ(format_field_value(&f, value.data(), 0), c.shown) << int(c.type);
    }
}

TEST(FormValues, ValueIndexStepsByTheStoredSize) {
    FormField f{};
    f.type = kTime;
    f.length = 4;
    f.line_count = 3;
    const unsigned char values[] = "093010451200";
    // A time takes 4 bytes, so value 1 starts at offset 4: "1045", shown as 10:45.
    EXPECT_STREQ(format_field_value(&f, values, 1), "10:45");
    f.type = kUpperAlpha;
    f.length = 2;
    f.width = 4;   // each value takes max(length, width)
    const unsigned char texts[] = "AAAABBBBCCCC";
    // Each text takes max(2, 4) = 4 bytes, so value 2 starts at offset 8, and two of its four
    // characters are shown.
    EXPECT_STREQ(format_field_value(&f, texts, 2), "CC");
}

TEST(FormValues, StorageSizesAndShownWidths) {
    // The length argument counts for text alone here; the other types keep their fixed size
    // whatever is passed.
    EXPECT_EQ(field_storage_size(kInteger, 9), 2u);
    for (int t : {kNumeric, kDollar, kPercent, kDate}) EXPECT_EQ(field_storage_size(t, 3), 8u);
    for (int t : {kPhone, kInternationalPhone, kScreenInternationalPhone}) EXPECT_EQ(field_storage_size(t, 3), 20u);
    EXPECT_EQ(field_storage_size(kTime, 9), 4u);
    EXPECT_EQ(field_storage_size(kTinyInteger, 9), 1u);
    EXPECT_EQ(field_storage_size(kAlpha, 9), 9u);
    FormField f{};
    f.type = kDate;
    EXPECT_EQ(field_shown_width(&f), 10);
    f.type = kTime;
    EXPECT_EQ(field_shown_width(&f), 5);
    f.type = kNumeric;
    f.length = 7;
    f.width = 2;
    EXPECT_EQ(field_shown_width(&f), number_width(7, 2));
    EXPECT_TRUE(is_shift_function_key(0x5400));
    EXPECT_TRUE(is_shift_function_key(0x5DFF));
    EXPECT_FALSE(is_shift_function_key(0x3B00));
    // The difference is counted in the high byte: 0x5600 - 0x5400 = 0x200, which is 2 keys apart.
    EXPECT_EQ(key_difference(0x5600, 0x5400), 2);
}

// A form block with `count` bare entries.
std::vector<unsigned char> block_with_fields(int count, uint16_t entry_size = sizeof(FormField)) {
    std::vector<unsigned char> block(kFormBlockBytes, 0);
    auto* form = reinterpret_cast<FormDefinition*>(block.data());
    form->length = kFormHeaderBytes + 1;
    form->first_field_offset = 1;
    // count * entry_size must fit both these 16 bits and the block, since the loop below writes
    // without a bound.
    form->fields_size = static_cast<uint16_t>(count * entry_size);
    for (int i = 0; i < count; ++i) {
        // Entries start one byte after the header, matching first_field_offset, and each follows
        // the last by entry_size.
        auto* f = reinterpret_cast<FormField*>(block.data() + kFormHeaderBytes + 1 + i * entry_size);
        f->entry_size = entry_size;
        f->access = kAccessEdited;
        f->row = static_cast<uint8_t>(5 + i % 10);
    }
    return block;
}

TEST(FormBlock, EntriesAreWalkedBySizeAndADamagedOneEndsTheList) {
    std::vector<unsigned char> block = block_with_fields(4);
    auto* form = reinterpret_cast<FormDefinition*>(block.data());
    EXPECT_EQ(form_fields(form).size(), 4u);
    // The third entry now claims 3 bytes, less than a field needs. The walk cannot step past it,
    // so the two before it remain.
    reinterpret_cast<FormField*>(block.data() + kFormHeaderBytes + 1 + 2 * sizeof(FormField))->entry_size = 3;
    EXPECT_EQ(form_fields(form).size(), 2u);
    form->fields_size = 60000;   // runs past the block: bounded by it
    EXPECT_LE(form_fields(form).size(), 2u);
    EXPECT_TRUE(form_fields(nullptr).empty());
}

// A form put into the block without read_form (which refuses it) is not
// edited: the editor answers as if Esc had been pressed and the program
// goes on.
TEST(FormBlock, MoreThanAHundredFieldsAreNotEdited) {
    std::vector<unsigned char> block = block_with_fields(101);
    run_settings().form_block = block.data();
    // -1 is no field index, so finding it afterwards shows that the editor never set a current
    // field.
    int current = -1, next = -1;
    EXPECT_EQ(edit_form(0, 0, 0, &current, &next, nullptr), keys::kEsc);
    EXPECT_EQ(current, -1);
    run_settings().form_block = nullptr;
}

TEST(FormBlock, StartBeyondTheLastFieldReturnsF10) {
    std::vector<unsigned char> block = block_with_fields(3);
    run_settings().form_block = block.data();
    int current = -1, next = -1;
    // Three fields have indexes 0 to 2, so a start of 3 is the first one past the end.
    EXPECT_EQ(edit_form(0, 0, 3, &current, &next, nullptr), keys::kF10);
    EXPECT_EQ(current, -1);
    run_settings().form_block = nullptr;
}

TEST(FormBlock, FormOfDisplayOnlyFieldsEndsWithoutReadingAKey) {
    std::vector<unsigned char> block = block_with_fields(3);
    // form_fields returns pointers into the block itself, so this changes the form that edit_form
    // will read.
    for (FormField* f : form_fields(reinterpret_cast<FormDefinition*>(block.data()))) f->access = kAccessShown;
    run_settings().form_block = block.data();
    int current = -1, next = -1;
    EXPECT_EQ(edit_form(0, 2, 0, &current, &next, nullptr), keys::kEnter);
    run_settings().form_block = nullptr;
}

}  // namespace
