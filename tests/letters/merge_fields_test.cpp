// The word processors' merge-field members against the letter office's
// contact: the name forms, the rep columns, descriptions, the 'G' style,
// blank dates and the error texts, member by member where they differ.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "letters/merge_fields.h"
#include "lib/merge/address_block.h"
#include "tests/letters/letters_fixture.h"

namespace {

// Formats fields of the letter office's one contact by name and compares the text with what each
// word processor's member should give. The base SetUp has to run first, since it loads the
// dictionary and the contact that table_ is then built on. value() formats through that table when
// it is called, so a test can change the contact or a slot's bytes after SetUp and see the change
// in its next call.
class MergeFields : public LetterOffice {
protected:
    void SetUp() override {
        LetterOffice::SetUp();
        // table_ has no initializer, so without this a slot that the calls below leave alone would
        // hold leftover memory.
        std::memset(table_, 0, sizeof table_);
        build_letter_field_table(table_, dictionary_, reinterpret_cast<unsigned char*>(&contact_), address_);
        set_today_field(table_, dictionary_, today_);
        bind_counter_field(table_, kFieldRecordCount, &count_);
    }
    std::string value(MergeMember member, const char* name) {
        char out[kReferenceSize] = {};
        format_word_processor_field(member, name, dictionary_, table_, out);
        return out;
    }
    FieldRef table_[kDictionarySlots];
    char address_[kAddressBlockSize] = {};
    char today_[kTodayTextSize];
    int32_t count_ = 1;
};

// The same suffix can differ by member: S1 on field 43 gives the rep's name for kDot but JDS for
// kCodes, which takes .1 for the name. Column 9 gives empty text, not an error, and an unknown
// name is reported in capitals, f999 as 'F999'.
TEST_F(MergeFields, NamesOfEachFormGiveTheFieldsValues) {
    const struct {
        MergeMember member;
        const char* name;
        const char* text;
    } cases[] = {
        {MergeMember::kDoc, "F35", "Smith"},
        {MergeMember::kDoc, "f35", "Smith"},
        {MergeMember::kDoc, "F3", "1"},
        {MergeMember::kDoc, "FLD21", "Unknown field 'FLD21'"},
        {MergeMember::kDoc, "f999", "Unknown field 'F999'"},
        {MergeMember::kCodes, "FLD0", "Unknown field 'FLD0'"},
        {MergeMember::kCodes, "F35", "Unknown field 'F35'"},
        {MergeMember::kDoc, "F57D", "Shipping, fisheries"},
        {MergeMember::kCodes, "FLD5D", "Not a coded field[5]"},
        {MergeMember::kDoc, "F43S3", "(207) 555-0110"},
        {MergeMember::kCodes, "FLD43.1", "Janet D. Sorensen"},
        {MergeMember::kDot, "FLD43S1", "Janet D. Sorensen"},
        {MergeMember::kCodes, "FLD43S1", "JDS"},
        {MergeMember::kDoc, "F43S9", ""},
        {MergeMember::kDoc, "F62G", "01/05/91"},
        {MergeMember::kAutoDoc, "F62G", "01/05"},
        {MergeMember::kDeskDoc, "F62G", "01/05"},
        {MergeMember::kFaxCodes, "FLD62G", "01/05"},
        {MergeMember::kAutoDot, "FLD62A", "January 5, 1991"},
        {MergeMember::kDot, "FLD60", "$2,150,000.00"},
        {MergeMember::kCodes, "FLD15", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.member, c.name), c.text) << c.name << " " << static_cast<int>(c.member);
}

// A date with blanks in its first six characters is empty for LETTER,
// FAX LETTER and the desk's kind-1 print; AUTO LTR looks at all eight.
TEST_F(MergeFields, ADateIsBlankByTheMembersWidth) {
    // Six blanks and then 05: blank to a test of six characters, not to one of eight.
    std::memcpy(table_[kSince].value, "      05", 8);
    EXPECT_EQ(value(MergeMember::kDoc, "F62"), "");
    EXPECT_EQ(value(MergeMember::kCodes, "FLD62"), "");
    EXPECT_EQ(value(MergeMember::kDeskDoc, "F62"), "");
    EXPECT_NE(value(MergeMember::kAutoDoc, "F62"), "");
    EXPECT_NE(value(MergeMember::kAutoCodes, "FLD62"), "");
}

TEST_F(MergeFields, FieldTwentyTwoTakesFieldTwentyThreeAlong) {
    // The leading plus joins the line to field 22, where a blank takes its place; field 23 alone
    // drops it.
    put_text(contact_.address_block.street, 30, "+Division");
    EXPECT_EQ(value(MergeMember::kDoc, "F22"), "Acme Tool Co Division");
    EXPECT_EQ(value(MergeMember::kCodes, "FLD23"), "Division");
}

}  // namespace
