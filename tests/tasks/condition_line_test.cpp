// One condition line against the fields of a record: text, date, time and
// number fields, the letter-sum tests, company lines, and activity lines
// with their joined notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tasks/selection/condition_evaluation.h"

namespace {

// Tests single condition lines against a small contact record, a company and an activity, all held
// in the fixture. Dictionaries give each field number its type and length, and the reference
// tables point it at bytes in those buffers, so a test writes the bytes, builds a line and asks
// whether it holds. Last name and city share number 21 on purpose: the per-line file marks decide
// which of the two is meant.
constexpr int kName = 21, kSince = 22, kCallTime = 23, kBalance = 24, kCity = 21;

void add_field(FieldDictionary& d, int n, const char* name, uint8_t type, uint8_t length) {
    FieldEntry& e = d.entries[n];
    std::memset(e.name, ' ', sizeof e.name);
    std::memcpy(e.name, name, std::strlen(name));
    e.type = type;
    e.length = length;
    // Keeps the count one above the highest number, whatever the order of adding; the contacts end
    // with 25 and the companies with 22.
    if (n >= d.field_count) d.field_count = static_cast<uint16_t>(n + 1);
}

class ConditionLines : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&contacts_, 0, sizeof contacts_);
        std::memset(&companies_, 0, sizeof companies_);
        add_field(contacts_, 12, "ACT DATE", kDate, 8);
        add_field(contacts_, 13, "ACT CODE", kAlpha, 3);
        add_field(contacts_, 16, "AMOUNT", kNumeric, 8);
        add_field(contacts_, 17, "NOTES", kAlpha, 24);
        add_field(contacts_, kName, "LAST NAME", kAlpha, 10);
        add_field(contacts_, kSince, "SINCE", kDate, 8);
        add_field(contacts_, kCallTime, "CALL TIME", kTime, 4);
        add_field(contacts_, kBalance, "BALANCE", kNumeric, 8);
        add_field(companies_, kCity, "CITY", kAlpha, 12);
        std::memset(record_, 0, sizeof record_);
        // The four fields lie end to end without terminators: name at 0, date at 10, time at 18
        // and balance at 22, ending at byte 30.
        bind(table_, kName, record_, 10);
        bind(table_, kSince, record_ + 10, 8);
        bind(table_, kCallTime, record_ + 18, 4);
        bind(table_, kBalance, record_ + 22, 8);
        std::memset(company_, 0, sizeof company_);
        bind(company_table_, kCity, company_, 12);
        std::memset(&activity_, 0, sizeof activity_);
        bind(table_, 12, reinterpret_cast<unsigned char*>(activity_.activity_date), 8);
        bind(table_, 13, reinterpret_cast<unsigned char*>(activity_.activity_code), 3);
        bind(table_, 16, reinterpret_cast<unsigned char*>(&activity_.amount), 8);
        bind(table_, 17, activity_.notes, 24);
    }
    // Keeps the address and not the contents, so bytes written to the buffer later are seen
    // without binding again.
    static void bind(FieldRef* t, int n, unsigned char* at, int16_t width) { t[n] = {at, width}; }
    // Writes through the table, so the field must be bound first. The text must fit the width, and
    // blanks fill the rest as in a stored record.
    void put_text(int n, const char* text, size_t width) {
        std::memset(table_[n].value, ' ', width);
        std::memcpy(table_[n].value, text, std::strlen(text));
    }
    static ConditionLine line(int field, const char* test, const void* value, size_t size) {
        ConditionLine l;
        // Zeroing the whole line leaves zero bytes behind a short value, which is what ends it.
        std::memset(&l, 0, sizeof l);
        l.field_number = static_cast<int16_t>(field);
        std::memcpy(l.test, test, 2);
        // Copies raw bytes, so a double goes in as it lies in memory; the size must not exceed the
        // value's room.
        std::memcpy(l.value, value, size);
        return l;
    }
    static ConditionLine text_line(int field, const char* test, const std::string& value) {
        return line(field, test, value.data(), value.size());
    }
    // Takes the line by value because the test rewrites the value inside it; a caller's line stays
    // as it was. The index is 0, so the mark in line_files[0] is the one that applies.
    int holds(ConditionLine l, const char* line_files = nullptr) {
        return test_condition_line(0, l, contacts_, table_, &companies_, company_table_, line_files);
    }

    FieldDictionary contacts_, companies_;
    FieldRef table_[kDictionarySlots] = {};
    FieldRef company_table_[kDictionarySlots] = {};
    unsigned char record_[64];
    unsigned char company_[16];
    ActivityRecord activity_;
};

// A test is known by the sum of its two letters: E + Q is 69 + 81 = 150 in either order, while
// "eq" gives 214 and matches none. GE and LE both holding for "SMITH" shows that a short value
// counts as equal to the blank-padded field.
TEST_F(ConditionLines, TextTestsByTheirLetterSums) {
    put_text(kName, "SMITH", 10);
    struct Case {
        const char* test;
        std::string value;
        int result;
    } cases[] = {
        {"PM", "SM", 1},
        {"PM", "SM   ", 1},            // trailing blanks removed for PM
        {"PM", "SN", 0},
        {"EQ", "SM        ", 0},       // blanks kept for EQ: only "SM" and blanks match
        {"EQ", "SMITH     ", 1},
        {"QE", "SMITH     ", 1},       // the order of the letters does not matter
        {"eq", "JONES", 1},            // not a test: the line holds
        {"NE", "SMITH     ", 0},
        {"GT", "SA", 1},
        {"LT", "SA", 0},
        {"GE", "SMITH", 1},
        {"LE", "SMITH", 1},
        {"SF", "mit", 1},
        {"NF", "MIT", 0},
        {"NF", "JON", 1},
        {"EQ", std::string("SMITH") + std::string(19, ' '), 1},   // longer than the field
    };
    for (const Case& c : cases) EXPECT_EQ(holds(text_line(kName, c.test, c.value)), c.result) << c.test << " " << c.value;
}

TEST_F(ConditionLines, TheValueIsPreparedInTheLine) {
    put_text(kName, "SMITH", 10);
    ConditionLine l = text_line(kName, "SF", "mit  ");
    // Called directly and not through holds(), whose copy would hide what happens to the value.
    EXPECT_EQ(test_condition_line(0, l, contacts_, table_, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(l.value)), "MIT");
    ConditionLine blank = text_line(kName, "PM", "");
    std::memset(record_, 0, 10);   // a blank field and a blank value
    EXPECT_EQ(test_condition_line(0, blank, contacts_, table_, nullptr, nullptr, nullptr), 1);
    // An empty value is filled with blanks to the field's width of ten. The zero bytes in the
    // record become blanks as well, so the two compare equal, and the caller's record is changed
    // by the test.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blank.value)), std::string(10, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record_), 10), std::string(10, ' '));
}

TEST_F(ConditionLines, DatesTimesAndNumbers) {
    std::memcpy(table_[kSince].value, "19941225", 8);
    // A question mark matches any digit, so the year is left out and 1225 is compared with 1225.
    EXPECT_EQ(holds(text_line(kSince, "EQ", "????1225")), 1);   // every 25 December
    EXPECT_EQ(holds(text_line(kSince, "EQ", "????1224")), 0);
    EXPECT_EQ(holds(text_line(kSince, "GT", "19941224")), 1);
    EXPECT_EQ(holds(text_line(kSince, "LT", "19941224")), 0);
    std::memset(table_[kSince].value, 0, 8);                  // no date
    // The zeroed field and the empty value both count as blanks, so they are equal.
    EXPECT_EQ(holds(text_line(kSince, "EQ", "")), 1);
    EXPECT_EQ(holds(text_line(kSince, "GE", "19000101")), 0);   // blanks sort before digits

    std::memcpy(table_[kCallTime].value, "0930", 4);
    // Times are four digits with a leading zero, so "0930" sorts before "1000" as text too.
    EXPECT_EQ(holds(text_line(kCallTime, "LT", "1000")), 1);
    EXPECT_EQ(holds(text_line(kCallTime, "EQ", "0930")), 1);

    double balance = 100.0, value = 99.5;
    // Copied as bytes because offset 22 in the record need not be aligned for a double.
    std::memcpy(table_[kBalance].value, &balance, 8);
    EXPECT_EQ(holds(line(kBalance, "GT", &value, 8)), 1);       // as reals; as text "99.5" would sort after
    EXPECT_EQ(holds(line(kBalance, "LE", &value, 8)), 0);
    value = 100.0;
    EXPECT_EQ(holds(line(kBalance, "EQ", &value, 8)), 1);
}

TEST_F(ConditionLines, LinesWithoutAFieldAreFalse) {
    put_text(kName, "SMITH", 10);
    // A blank value would equal a blank field, so 0 shows that the missing field decides before
    // any comparison. Numbers such as 150 and -3 must be turned away before they are used as an
    // index.
    EXPECT_EQ(holds(text_line(0, "EQ", "")), 0);
    EXPECT_EQ(holds(text_line(150, "EQ", "")), 0);   // beyond the dictionary
    EXPECT_EQ(holds(text_line(-3, "EQ", "")), 0);
}

TEST_F(ConditionLines, CompanyLinesTestTheCompanysFields) {
    put_text(kName, "SMITH", 10);
    std::memcpy(company_, "BOSTON      ", 12);
    char files[kConditionLines];
    std::memset(files, '1', sizeof files);
    files[0] = kLineTestsCompany;
    EXPECT_EQ(holds(text_line(kCity, "PM", "BOS"), files), 1);
    // The name in the contact record would match, but number 21 is looked up in the company, where
    // it finds BOSTON.
    EXPECT_EQ(holds(text_line(kName, "PM", "SMI"), files), 0);   // field 21 is the company's city here
    files[0] = kLineTestsContact;
    // The same line holds again once its mark points back to the contact.
    EXPECT_EQ(holds(text_line(kName, "PM", "SMI"), files), 1);
}

TEST_F(ConditionLines, ActivityLinesSearchTheJoinedNotes) {
    std::memcpy(activity_.activity_date, "19950301", 8);
    std::memcpy(activity_.activity_code, "CAL", 3);
    const std::string_view notes[] = {"called about the", "spring order", "met Mr Brown"};
    pack_note_lines(activity_, notes, 3);
    ConditionLine lines[kConditionLines];
    // Lines not filled in below keep field number 0, which names no field.
    std::memset(lines, 0, sizeof lines);
    // Joined by blanks, the notes put "Brown" at offset 37, beyond the 24 bytes bound for the
    // field, so the search covers the whole joined text.
    lines[0] = text_line(17, "SF", "BROWN");
    lines[1] = text_line(17, "SF", "THE SPRING");   // across two lines, joined by a blank
    lines[2] = text_line(13, "EQ", "CAL");
    lines[3] = text_line(17, "NF", "invoice");
    lines[4] = text_line(kName, "EQ", "SMITH");     // not an activity line: left alone
    int16_t results[kConditionLines] = {};
    // Neither 0 nor 1, so any result written for this line would show.
    results[4] = 7;
    test_activity_lines(results, activity_, lines, contacts_, table_);
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[3], 1);
    EXPECT_EQ(results[4], 7);
}

}  // namespace
