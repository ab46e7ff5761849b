// Letter references against one contact: every field type in every date
// style and both syntaxes, descriptions, rep columns, error texts, the
// continuation of field 22, the '?' rule, and the control words with
// their toggles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "letters/letter_fields.h"
#include "lib/merge/address_block.h"
#include "lib/records/record_text.h"
#include "tests/letters/letters_fixture.h"

namespace {

// Resolves letter references such as "62A" or "UL ON" to text and compares the outcome for one
// known contact. SetUp builds a field table whose entries point into the fixture's own contact,
// address, date and counter storage, so a test can change that storage and see the new value
// without rebuilding the table. The resolved() helper then passes a reference through
// resolve_letter_reference, which overwrites it with its text. state_ carries the control-word
// toggles from one call to the next within a test.
class LetterFields : public LetterOffice {
protected:
    void SetUp() override {
        LetterOffice::SetUp();
        std::memset(table_, 0, sizeof table_);
        std::memset(address_, 0, sizeof address_);
        // The table must be zeroed before this call and built before today's date and the two
        // counters are bound into it.
        build_letter_field_table(table_, dictionary_, reinterpret_cast<unsigned char*>(&contact_), address_);
        set_today_field(table_, dictionary_, today_);
        bind_counter_field(table_, kFieldRecordCount, &count_);
        bind_counter_field(table_, kFieldPageNumber, &page_);
        // The 16 characters fill the first address line alone; the rest stays zero, which is why
        // field 5 comes out empty.
        std::memcpy(address_, "Mr. John Q Smith", 16);
    }
    // The buffer is both input and output and must hold the longest result, not just the
    // reference. The suppress flag and the return code are handed out only when the caller asks
    // for them.
    std::string resolved(const char* reference, ReferenceSyntax syntax = ReferenceSyntax::kLetter,
                         bool* suppress = nullptr, int* result = nullptr) {
        char buffer[kReferenceSize] = {};
        std::snprintf(buffer, sizeof buffer, "%s", reference);
        bool dropped = false;
        const int r = resolve_letter_reference(buffer, state_, dictionary_, table_, &dropped, syntax);
        if (suppress) *suppress = dropped;
        if (result) *result = r;
        return buffer;
    }
    FieldRef table_[kDictionarySlots];
    char address_[kAddressBlockSize];
    char today_[kTodayTextSize];
    // These two values appear as the texts of references 3 and 2.
    int32_t count_ = 7;
    int32_t page_ = 2;
    ControlWordState state_;
};

// The rows also fix the fallbacks. An unknown date style such as Z gives the plain 01/05/91, a rep
// column without data gives empty text, and a reference that does not start with a number is
// reported as field -1. D asks for a description on a coded field (57D), but on a date it is a
// style, so 62D is "January 1991".
TEST_F(LetterFields, EachTypeAndStyleInTheLetterSyntax) {
    const struct {
        const char* reference;
        const char* text;
    } cases[] = {
        {"35", "Smith"},                {"35X", "Smith"},             {"21", "        42"},
        {"62", "01/05/91"},             {"62A", "January 5, 1991"},   {"62B", "Saturday January 5, 1991"},
        {"62C", "Saturday"},            {"62D", "January 1991"},      {"62E", "1991"},
        {"62F", "01/05/1991"},          {"62G", "01/05"},             {"62Z", "01/05/91"},
        {"58", "-12"},                  {"59", "1,234,567.50"},       {"60", "$2,150,000.00"},
        {"61", "7.50%"},                {"63", "(207) 555-0301"},     {"64", "09:30"},
        {"65", "2"},                    {"67", "Y"},                  {"68", "+44 171 946 0321"},
        {"57", "SHP"},                  {"57D", "Shipping, fisheries"}, {"43D", "Janet D. Sorensen"},
        {"43.1", "Janet D. Sorensen"},  {"43.3", "(207) 555-0110"},   {"43.7", ""},
        {"43.9", ""},                   {"4", "Mr. John Q Smith"},    {"5", ""},
        {"12", ""},                     {"20", ""},                   {"1", "September 29, 1994"},
        {"2", "2"},                     {"3", "7"},
        {"0", "Unknown field [0]"},     {"abc", "Unknown field [-1]"}, {"69", "Unknown field [69]"},
        {"", "Unknown field [-1]"},     {"5D", "Not a coded field[5]"}, {"62D", "January 1991"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.reference), c.text) << c.reference;
}

// The two rows for 5D differ by one blank: the sequence syntax writes "field[5]", the desk syntax
// "field [5]".
TEST_F(LetterFields, SequenceAndDeskSyntaxReadLettersAnywhere) {
    const struct {
        ReferenceSyntax syntax;
        const char* reference;
        const char* text;
    } cases[] = {
        {ReferenceSyntax::kSequence, "62AU", "JANUARY 5, 1991"},
        {ReferenceSyntax::kSequence, "62UA", "01/05/91"},       // the first letter is the style
        {ReferenceSyntax::kSequence, "35U", "SMITH"},
        {ReferenceSyntax::kSequence, "57XD", "Shipping, fisheries"},
        {ReferenceSyntax::kSequence, "62D", "January 1991"},    // a date has no description
        {ReferenceSyntax::kSequence, "43.2", "Senior Account Manager"},
        {ReferenceSyntax::kLetter, "35U", "Smith"},             // U means nothing in the letter syntax
        {ReferenceSyntax::kLetter, "57XD", "SHP"},              // nor a D after the first character
        {ReferenceSyntax::kSequence, "5D", "Not a coded field[5]"},
        {ReferenceSyntax::kDesk, "5D", "Not a coded field [5]"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.reference, c.syntax), c.text) << c.reference;
}

TEST_F(LetterFields, NationalStylesAndABlankDate) {
    setenv("EURODATE", "1", 1);
    setenv("EUROPHON", "1", 1);
    // The date text was already made in SetUp, before the variables were set, so it has to be made
    // again to take the national style.
    set_today_field(table_, dictionary_, today_);
    EXPECT_EQ(resolved("1"), "29 September, 1994");
    EXPECT_EQ(resolved("62"), "05/01/91");
    EXPECT_EQ(resolved("62F"), "05/01/1991");
    EXPECT_EQ(resolved("63"), "2075550301");
    // Since is stored as eight characters, 19910105. Blanking them through the table's pointer
    // alters the contact itself.
    std::memset(table_[kSince].value, ' ', 8);
    EXPECT_EQ(resolved("62A"), "");
}

// A plus sign at the start of field 23 marks it as a continuation: field 22 then appends it after
// a blank, and field 23 on its own drops the sign. Without the plus, "Unit 4" stays out of field
// 22.
TEST_F(LetterFields, FieldTwentyThreeContinuesTheCompanyName) {
    put_text(contact_.address_block.street, 30, "+Division");
    EXPECT_EQ(resolved("22"), "Acme Tool Co Division");
    EXPECT_EQ(resolved("23"), "Division");
    put_text(contact_.address_block.street, 30, "Unit 4");
    EXPECT_EQ(resolved("22"), "Acme Tool Co");
}

// Field 66 is empty in the sample contact. In the letter syntax the question mark must directly
// follow the number, so 66X? is not suppressed there, while the sequence syntax finds it after
// other letters.
TEST_F(LetterFields, QuestionMarkSuppressesOnlyAnEmptyText) {
    const struct {
        ReferenceSyntax syntax;
        const char* reference;
        bool suppressed;
    } cases[] = {
        {ReferenceSyntax::kLetter, "66?", true},   {ReferenceSyntax::kLetter, "35?", false},
        {ReferenceSyntax::kLetter, "12?", true},   {ReferenceSyntax::kSequence, "66X?", true},
        {ReferenceSyntax::kSequence, "35U?", false}, {ReferenceSyntax::kLetter, "66X?", false},
    };
    for (const auto& c : cases) {
        bool suppress = false;
        resolved(c.reference, c.syntax, &suppress);
        EXPECT_EQ(suppress, c.suppressed) << c.reference;
    }
}

// Bare words alternate on their own: the four plain ULs give 8, 9, 8 and 9, although UL ON and UL
// OFF come between them. An explicit ON or OFF therefore stores its code without moving the
// toggle. JP differs: it stores no code, returns 1 and changes state_.justify, and a bare JP flips
// whatever ON or OFF last set.
TEST_F(LetterFields, ControlWordsStoreTheirNumberAndKeepTheToggles) {
    // One state through the whole table, as one page's words come.
    const struct {
        const char* reference;
        int result;
        int code;   // stored when the result is 0
        int justify;
    } cases[] = {
        {"ul", 0, 8, 0},      {"UL", 0, 9, 0},     {"UL ON", 0, 8, 0},  {"UL", 0, 8, 0},
        {"UL OFF", 0, 9, 0},  {"UL", 0, 9, 0},     {"BP", 0, 10, 0},    {"SP ON", 0, 12, 0},
        {"SP OFF", 0, 13, 0}, {"FONT2", 0, 1, 0},  {"bin4", 0, 7, 0},   {"WC3", 0, 16, 0},
        {"JP ON", 1, -1, 1},  {"JP", 1, -1, 0},    {"JP", 1, -1, 1},    {"JP OFF", 1, -1, 0},
    };
    for (const auto& c : cases) {
        // The slot is marked with -1 first, because the count stays put and a code left by the
        // previous row could otherwise pass for a new one.
        state_.codes[state_.count] = -1;
        int result = -1;
        const std::string text = resolved(c.reference, ReferenceSyntax::kLetter, nullptr, &result);
        EXPECT_EQ(result, c.result) << c.reference;
        if (c.result == 0) EXPECT_EQ(state_.codes[state_.count], c.code) << c.reference;
        else EXPECT_EQ(text, "") << c.reference;
        EXPECT_EQ(state_.justify, c.justify) << c.reference;
    }
    EXPECT_EQ(state_.count, 0);   // the caller raises the count with its marker
    int result = 0;
    // The end word comes back in capitals whatever case it was typed in, and returns 1.
    EXPECT_EQ(resolved("end", ReferenceSyntax::kLetter, nullptr, &result), "END");
    EXPECT_EQ(result, 1);
}

TEST_F(LetterFields, AnUnknownNumberedWordIsShownAndPrintsNothing) {
    int result = 0;
    EXPECT_EQ(resolved("FONT5", ReferenceSyntax::kLetter, nullptr, &result), "");
    EXPECT_EQ(result, 1);
    // This check is fatal because the next one reads the first message.
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].text, "FONT5 is not a control word");
}

// Unlike 5D, whose error text lands in the letter, this field belongs to the contact dictionary,
// so the error goes to the screen with the field's name and the letter gets nothing.
TEST_F(LetterFields, ADescriptionOfAnUncodedFieldIsRefusedWithAMessage) {
    EXPECT_EQ(resolved("35D"), "");
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].text, "Field 35 (LAST NAME) is not coded");
}

}  // namespace
