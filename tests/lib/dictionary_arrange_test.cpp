// Arranging a stored field list into numbered slots, the refusals of a
// list that does not fit, and binding a field table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/contact_record.h"

namespace {

// Checks how arrange_field_dictionary turns a stored field list into numbered slots in place, and
// how bind_stored_fields points a table into a record by those slots. The helpers entry and stored
// build the lists in memory, so no file is involved. Stored fields move up to slot 21 and beyond,
// and the slots below hold activity fields for contacts or stay clear. Binding relies on that
// numbering, so a list has to be arranged first.
FieldEntry entry(const char* name, uint8_t type, uint8_t length, uint16_t offset) {
    FieldEntry e{};
    // Names are padded with blanks and carry no terminator. The copy takes the whole of the given
    // text, so it must not be longer than the name field.
    std::memset(e.name, ' ', sizeof e.name);
    std::memcpy(e.name, name, std::strlen(name));
    e.type = type;
    e.length = length;
    e.offset = offset;
    return e;
}

// A stored list as read: `count` entries, length word covering them.
FieldDictionary stored(int count) {
    FieldDictionary d;
    std::memset(&d, 0x77, sizeof d);  // what a read buffer might have held
    d.field_count = static_cast<uint16_t>(count);
    // The length word has to cover the head and 22 bytes for each entry, so three entries add 66.
    // The arranging checks the count against it.
    d.length = static_cast<uint16_t>(kDictionaryHeadSize + 22 * count);
    for (int i = 0; i < count; ++i) d.entries[i] = entry("FIELD", kAlpha, 10, static_cast<uint16_t>(10 * i));
    return d;
}

TEST(DictionaryArrange, StoredFieldsStartAtTwentyOne) {
    FieldDictionary d = stored(3);
    d.entries[0] = entry("Record Number", kUpperAlpha, 10, 0);
    d.entries[2] = entry("Phone", kPhone, 20, 162);
    ASSERT_EQ(arrange_field_dictionary(d, true), 0);
    // The count includes the 21 slots below the stored fields: 21 + 3 = 24, so the last valid
    // number is 23. The unary plus passes an int copy, which also prints as a number and not as a
    // character.
    EXPECT_EQ(+d.field_count, 24);
    EXPECT_EQ(std::string(d.field(21)->name, 13), "Record Number");
    EXPECT_EQ(d.field(23)->type, kPhone);
    EXPECT_EQ(d.field(24), nullptr);
    // The OR is zero only when type, length and first name byte are all zero. Slots 0 and 1 held
    // stored entries before the move, so this also shows that the old places were cleared.
    for (int n : {0, 1, 4, 11}) EXPECT_EQ(d.entries[n].type | d.entries[n].length | d.entries[n].name[0], 0) << n;
    for (int n = 25; n < kDictionarySlots; ++n) ASSERT_EQ(d.entries[n].length, 0) << n;
}

TEST(DictionaryArrange, ContactsGetTheActivityFieldsCompaniesDoNot) {
    FieldDictionary contact = stored(2);
    ASSERT_EQ(arrange_field_dictionary(contact, true), 0);
    struct Want { int n; const char* name; int type, length, decimals; };
    const Want want[] = {
        {12, "Activity Date  ", 10, 8, 0}, {13, "Activity Code  ", 1, 3, 0}, {14, "Follow-up Date ", 10, 8, 0},
        {15, "Follow-up Code ", 1, 3, 0},  {16, "Amount         ", 8, 8, 2}, {17, "Comment Lines  ", 0, 78, 0},
        {18, "Account Rep    ", 1, 3, 0},  {19, "Completed On   ", 10, 8, 0}, {20, "Completed By   ", 1, 3, 0},
    };
    // Offset 0 is expected in each of these slots, because activity fields have no place in the
    // contact record. Binding leaves them to the caller.
    for (const Want& w : want) {
        const FieldEntry& e = contact.entries[w.n];
        EXPECT_EQ(std::string(e.name, 15), w.name);
        EXPECT_EQ(e.type, w.type) << w.n;
        EXPECT_EQ(+e.length, w.length) << w.n;
        EXPECT_EQ(e.decimals, w.decimals) << w.n;
        EXPECT_EQ(+e.offset, 0) << w.n;
    }
    FieldDictionary company = stored(2);
    ASSERT_EQ(arrange_field_dictionary(company, false), 0);
    for (int n = 0; n < kFirstStoredField; ++n) EXPECT_EQ(+company.entries[n].length, 0) << n;
}

// 179 stored fields and the 21 slots below them make 200, the highest count accepted, while 180
// would need 201. For 65535 the same sum is 65556, which 16 bits would wrap to 20 and make look
// small.
TEST(DictionaryArrange, ListsThatDoNotFitAreRefusedAndLeaveNothing) {
    struct Case { const char* what; int count; int length_delta; uint16_t bad_offset; };
    const Case cases[] = {
        {"179 fields fit", 179, 0, 0},
        {"180 fields overflow the field table", 180, 0, 0},
        {"a count of 65535", 65535, 0, 0},
        {"a count beyond the record's length", 5, -1, 0},
        {"a field outside the record buffer", 5, 0, kRecordBufferSize},
    };
    for (const Case& c : cases) {
        // A huge count must not reach stored(), which would write entries past the end of the
        // array. Such a case starts empty and gets its false count on the next line.
        FieldDictionary d = stored(c.count > 200 ? 0 : c.count);
        d.field_count = static_cast<uint16_t>(c.count);
        d.length = static_cast<uint16_t>(d.length + c.length_delta);
        // The last of the five entries gets the first offset that lies beyond the buffer.
        if (c.bad_offset) d.entries[4].offset = c.bad_offset;
        const bool fits = c.count == 179;
        const int16_t status = arrange_field_dictionary(d, true);
        EXPECT_EQ(status, fits ? 0 : kDictionaryDamaged) << c.what;
        if (fits) {
            EXPECT_EQ(+d.field_count, 200) << c.what;
            continue;
        }
        const FieldDictionary zero{};
        // A refused list is wiped completely, so a caller that goes on regardless finds no fields
        // and no stale count.
        EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0) << c.what;
    }
}

TEST(FieldTable, StoredFieldsPointIntoTheRecordWithTheirWidths) {
    FieldDictionary d = stored(6);
    d.entries[0] = entry("Number", kUpperAlpha, 10, 0);
    d.entries[1] = entry("Phone", kPhone, 20, 162);
    d.entries[2] = entry("Amount", kDollar, 8, 404);
    d.entries[3] = entry("Callback", kTime, 4, 412);
    d.entries[4] = entry("Since", kDate, 8, 416);
    d.entries[5] = entry("Visits", kInteger, 2, 424);
    ASSERT_EQ(arrange_field_dictionary(d, true), 0);
    ContactRecord record{};
    auto* base = reinterpret_cast<unsigned char*>(&record);
    FieldRef table[kDictionarySlots] = {};

    unsetenv("EUROPHON");
    bind_stored_fields(table, d, base);
    // Field offsets do not count the two bytes at the start of the record. Offset 0 is therefore
    // base + 2, and the phone's 162 is byte 164.
    EXPECT_EQ(table[21].value, base + 2);
    EXPECT_EQ(+table[21].width, 10);
    EXPECT_EQ(table[22].value, reinterpret_cast<unsigned char*>(record.phone));
    // The entry stores 20 bytes, but in the grouped style only the ten digits count as the width.
    EXPECT_EQ(+table[22].width, 10);
    EXPECT_EQ(+table[23].width, 8);
    EXPECT_EQ(+table[24].width, 4);
    EXPECT_EQ(+table[25].width, 8);
    EXPECT_EQ(+table[26].width, 2);
    EXPECT_EQ(table[12].value, nullptr);  // activity fields are the caller's

    setenv("EUROPHON", "1", 1);
    // The width is set while binding, so a change of style reaches the table only when the fields
    // are bound again.
    bind_stored_fields(table, d, base);
    EXPECT_EQ(+table[22].width, 20);
    unsetenv("EUROPHON");
}

TEST(FieldTypes, LettersAndValueSizes) {
    EXPECT_EQ(field_type_letter(kDollar), '$');
    EXPECT_EQ(field_type_letter(kTinyInteger), 'i');
    EXPECT_EQ(field_type_letter(92), '?');
    EXPECT_EQ(field_type_of_letter('D'), kDate);
    EXPECT_EQ(field_type_of_letter('x'), -1);
    // The zero character must be refused like an unknown letter. A lookup by strchr would find it
    // at the end of the list of letters.
    EXPECT_EQ(field_type_of_letter('\0'), -1);
    const struct { int type; size_t length, size; } sizes[] = {
        {kAlpha, 30, 30}, {kInteger, 5, 2}, {kNumeric, 3, 8}, {kPercent, 3, 8}, {kDate, 6, 8},
        {kPhone, 10, 20}, {kInternationalPhone, 10, 20}, {kScreenInternationalPhone, 1, 20},
        {kTime, 2, 4}, {kTinyInteger, 3, 1}, {kLogical, 1, 1},
    };
    // Only some types take their size from the entry's length. Alpha of 30 gives 30 bytes, but a
    // numeric of length 3 still takes 8 and a date of length 6 also takes 8.
    for (const auto& s : sizes) EXPECT_EQ(field_value_size(s.type, s.length), s.size) << s.type;
}

}  // namespace
