// Merge fields and address blocks over a small database: each field type's
// print form, the state and country names, template lines with empty
// fields, and blocks for a blank country, a country with its own template,
// a country without a record and field 37 left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/merge/merge_fields.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Contact fields 57 on: Since, Budget, Sales, Discount, Visits, Best Time, Priority, Mobile.
const char* kFixture = R"yaml(
databases: [{name: DEMO, data_dir: DEMO}]
dictionaries:
  - contact:
      fields:
        - {name: Since, type: D}
        - {name: Budget, type: N, decimals: 2}
        - {name: Sales, type: $}
        - {name: Discount, type: "%"}
        - {name: Visits, type: S}
        - {name: Best Time, type: T}
        - {name: Priority, type: i}
        - {name: Mobile, type: P}
codes:
  "3": [[MA, Massachusetts], [ME, Maine]]
countries:
  - {code: US, name: United States, template: ["[32] [33] [34] [35]", "[37]", "[22]", "[23]", "[24]", "[25]", "[26], [27] [28]", ""]}
  - {code: FR, name: France, template: ["+[33] [35]", "[23]", "[28] [26]", "FRANCE", "[199]", "", "", ""]}
)yaml";

// These numbers follow the order of the contact fields in kFixture; a field inserted there shifts
// the ones after it.
constexpr int kSince = 57, kBudget = 58, kSales = 59, kDiscount = 60, kVisits = 61, kBestTime = 62,
              kPriority = 63, kMobile = 64;

// The block is a run of fixed-width lines without terminators, so line k starts at k *
// kAddressLineWidth. The explicit length keeps NUL bytes in the result, which the comparison with
// kZeroLine needs.
std::string line_of(const char* block, int k) { return std::string(block + k * kAddressLineWidth, kAddressLineWidth); }
std::string padded(const std::string& s) { return s + std::string(kAddressLineWidth - s.size(), ' '); }
// Lines of a block that were not filled hold NUL bytes, which tells them apart from a line of
// blanks.
const std::string kZeroLine(kAddressLineWidth, '\0');

// The database is built once for the suite, while the contact, the field table and the open files
// are set up anew for each test. A failed build is remembered in built_ and first_error_, so that
// SetUp can report it in the test that needs the database.
class Merge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir(true);
        std::vector<std::string> errors;
        built_ = sampledb::build(kFixture, dir_->path(), &errors) == 0;
        if (!errors.empty()) first_error_ = errors.front();
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        ASSERT_TRUE(built_) << first_error_;
        // A setting in the user's own environment would change the printed forms, such as 01/05/91
        // to 05/01/91, so both variables are cleared before and after a test.
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
        reset_run_settings();
        init_file_table();
        std::strcpy(run_settings().data_dir, "DEMO");
        ASSERT_EQ(load_field_dictionary(dictionary_, "DDB.SYS"), 0);
        ASSERT_EQ(open_file(&codes_, "DEMO\\P3.DAT", kModeReadOnly), 0);
        // The last country's record is kept between calls to build_address_block. Without this a
        // test could start with the country left by the one before.
        forget_country_format();

        std::memset(&contact_, ' ', sizeof contact_);
        put_text(contact_.prefix, "Mr.");
        put_text(contact_.first_name, "John");
        put_text(contact_.last_name, "Smith");
        put_text(contact_.job_title, "Purchasing Manager");
        put_text(contact_.address_block.company_name, "Whitcomb Law");
        put_text(contact_.address_block.street, 30, "220 Atlantic Avenue");
        put_text(contact_.address_block.city, "Boston");
        put_text(contact_.address_block.state, "MA");
        put_text(contact_.address_block.zip, "02110");
        put_text(contact_.country, "");
        bytes_ = reinterpret_cast<unsigned char*>(&contact_);
        std::memset(table_, 0, sizeof table_);
        // The table points into contact_ instead of holding copies, so tests may change the
        // contact afterwards without binding again. Slots that are not bound stay zero from the
        // memset above.
        bind_stored_fields(table_, dictionary_, bytes_);
    }
    void TearDown() override {
        close_all_files();
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
    }
    // T must be the type the field is stored in, since the bytes are copied as they are: double
    // for N, $ and %, int16_t for S, uint8_t for i. That is why the callers write int16_t{-42} and
    // not plain -42.
    template <typename T>
    void put_value(int field, T value) { std::memcpy(table_[field].value, &value, sizeof value); }
    // Copies no terminator and clears nothing, so a shorter text would leave the end of the old
    // one. Blanking the date below therefore takes eight blanks.
    void put_chars(int field, const char* text) { std::memcpy(table_[field].value, text, std::strlen(text)); }
    // format_merge_field works in place: the buffer holds the reference on entry and the printed
    // text on return, so it is given the full kMergeTextSize.
    std::string formatted(const char* reference) {
        char text[kMergeTextSize] = {};
        std::snprintf(text, sizeof text, "%s", reference);
        format_merge_field(text, dictionary_, table_);
        return text;
    }
    std::string filled(const char* template_text) {
        char tmpl[kTemplateLineWidth];
        put_text(tmpl, sizeof tmpl, template_text);
        char out[kAddressLineWidth];
        // The x filling shows which bytes fill_template_line writes: a filled line comes back
        // padded with blanks to its full width, and an untouched one stays all x.
        std::memset(out, 'x', sizeof out);
        fill_template_line(out, tmpl, table_, dictionary_);
        return std::string(out, sizeof out);
    }
    int16_t block(char* out, int keep_37 = 1) {
        return build_address_block(out, table_, dictionary_, bytes_, keep_37, codes_, kContactCountryOffset);
    }

    static TempDir* dir_;
    static bool built_;
    static std::string first_error_;
    FieldDictionary dictionary_;
    FieldRef table_[kDictionarySlots];
    ContactRecord contact_;
    unsigned char* bytes_ = nullptr;
    int codes_ = 0;
};
TempDir* Merge::dir_ = nullptr;
bool Merge::built_ = false;
std::string Merge::first_error_;

TEST_F(Merge, EachFieldTypePrintsInItsForm) {
    put_chars(kSince, "19910105");
    put_value(kBudget, 1234567.5);
    put_value(kSales, 1234.5);
    put_value(kDiscount, 12.5);
    put_value(kVisits, int16_t{-42});
    put_chars(kBestTime, "0930");
    put_value(kPriority, uint8_t{200});
    put_chars(kMobile, "2075550110");
    // SetUp leaves the country blank, and the case 50D needs a code to turn into a name.
    put_text(contact_.country, "US");
    const struct {
        const char* reference;
        const char* shown;
    } cases[] = {
        {"57", "01/05/91"},          {"57a", "January 5, 1991"},  {"57B", "Saturday January 5, 1991"},
        {"57C", "Saturday"},         {"57E", "1991"},             {"57F", "01/05/1991"},
        {"58", "1,234,567.50"},      {"59", "$1,234.50"},         {"60", "12.50%"},
        {"61", "-42"},               {"62", "09:30"},             {"63", "200"},
        {"64", "(207) 555-0110"},    {"26", "Boston"},            {"27", "MA"},
        {"27D", "Massachusetts"},    {"27d", "Massachusetts"},    {"50D", "United States"},
        {"199", ""},                 {"", ""},                    {"abc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatted(c.reference), c.shown) << c.reference;

    // The same process has already printed dates the other way round, so this also shows that the
    // variable is looked up again on later calls.
    setenv("EURODATE", "1", 1);
    EXPECT_EQ(formatted("57"), "05/01/91");
    EXPECT_EQ(formatted("57F"), "05/01/1991");
    put_chars(kSince, "        ");
    EXPECT_EQ(formatted("57A"), "");
    // A code without an entry in the list prints as nothing; the code itself is not shown in its
    // place.
    put_text(contact_.address_block.state, "ZZ");
    EXPECT_EQ(formatted("27D"), "");
}

TEST_F(Merge, TemplateLinesDropWhatEmptyFieldsLeave) {
    const struct {
        const char* city;
        const char* state;
        const char* tmpl;
        const char* line;
    } cases[] = {
        {"Boston", "MA", "[26], [27] [28]", "Boston, MA 02110"},
        {"", "MA", "[26], [27] [28]", "  MA 02110"},                 // no leading comma
        {"Boston", "MA", "[26] , [27] [28]", "Boston MA 02110"},     // " , " loses the comma
        {"Boston", "MA", ".[26]", " Boston"},
        {"Boston", "MA", "+[26]", " Boston"},
        {"Boston", "MA", "[26] [199]. [27]", "Boston MA"},            // a stray period goes
    };
    // A comma after an empty field turns into a blank instead of vanishing. With no city, "[26],
    // [27] [28]" therefore starts with two blanks: one for the comma and one from the template.
    for (const auto& c : cases) {
        put_text(contact_.address_block.city, c.city);
        put_text(contact_.address_block.state, c.state);
        EXPECT_EQ(filled(c.tmpl), padded(c.line)) << c.tmpl;
    }
    // A blank template leaves the out line untouched.
    EXPECT_EQ(filled(""), std::string(kAddressLineWidth, 'x'));
}

// The initial is blank at first, so plain filling would leave two blanks between John and Smith. A
// reference to field 34 also removes the blank that an empty prefix leaves in front; the last
// case, without that reference, keeps it.
TEST_F(Merge, NameLinesCloseTheGapOfAMissingInitial) {
    EXPECT_EQ(filled("[32] [33] [34] [35]"), padded("Mr. John Smith"));
    put_text(contact_.prefix, "");
    EXPECT_EQ(filled("[32] [33] [34] [35]"), padded("John Smith"));
    contact_.middle_initial = 'Q';
    EXPECT_EQ(filled("[32] [33] [34] [35]"), padded("John Q Smith"));
    // Without a field-34 reference the blanks stay.
    EXPECT_EQ(filled("[32] [33] [35]"), padded(" John Smith"));
}

TEST_F(Merge, ControlAndHighCharactersPrintAsBlanks) {
    contact_.address_block.city[2] = '\x82';
    contact_.address_block.city[3] = '\x07';
    EXPECT_EQ(filled("[26]"), padded("Bo  on"));
}

// The US template has seven lines with references, but [24] and [25] are empty in this contact.
// Their lines are dropped and the city line moves up from the seventh place to the fifth.
TEST_F(Merge, BlankCountryUsesTheUsTemplate) {
    char out[kAddressBlockSize];
    ASSERT_EQ(block(out), 0);
    const std::vector<std::string> expected = {"Mr. John Smith", "Purchasing Manager", "Whitcomb Law",
                                               "220 Atlantic Avenue", "Boston, MA 02110"};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(line_of(out, static_cast<int>(k)), padded(expected[k]));
    for (int k = 5; k < kAddressBlockLines; ++k) EXPECT_EQ(line_of(out, k), kZeroLine) << k;
}

TEST_F(Merge, FieldThirtySevenIsLeftOutOnlyForThatBlock) {
    char out[kAddressBlockSize];
    ASSERT_EQ(block(out, 0), 0);
    EXPECT_EQ(line_of(out, 1), padded("Whitcomb Law"));
    EXPECT_EQ(line_of(out, 4), kZeroLine);
    // The second call uses the same table and contact, so leaving field 37 out must not have
    // changed either of them for later blocks.
    ASSERT_EQ(block(out, 1), 0);
    EXPECT_EQ(line_of(out, 1), padded("Purchasing Manager"));
}

TEST_F(Merge, CountryWithItsOwnTemplateAndMissingFields) {
    put_text(contact_.country, "FR");
    put_text(contact_.address_block.zip, "75001");
    put_text(contact_.address_block.city, "Paris");
    char out[kAddressBlockSize];
    ASSERT_EQ(block(out), 0);
    // The line holding only [199] yields nothing and is dropped, leaving four. The + at the start
    // of the first template line becomes the leading blank.
    const std::vector<std::string> expected = {" John Smith", "220 Atlantic Avenue", "75001 Paris", "FRANCE"};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(line_of(out, static_cast<int>(k)), padded(expected[k]));
    for (int k = 4; k < kAddressBlockLines; ++k) EXPECT_EQ(line_of(out, k), kZeroLine) << k;

    // Back to a blank country: the kept record changes with the country.
    put_text(contact_.country, "");
    ASSERT_EQ(block(out), 0);
    EXPECT_EQ(line_of(out, 0), padded("Mr. John Smith"));
}

TEST_F(Merge, CountryWithoutARecordGivesAnEmptyBlock) {
    char out[kAddressBlockSize];
    ASSERT_EQ(block(out), 0);   // keeps US
    put_text(contact_.country, "DE");
    // The x filling proves that a failed call clears the whole block and doesn't leave the
    // caller's old bytes in it.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(block(out), 4);
    EXPECT_EQ(std::string(out, sizeof out), std::string(kAddressBlockSize, '\0'));
    // The missing country is not taken for the one kept before.
    EXPECT_EQ(block(out), 4);
}

TEST_F(Merge, CompanyRecordsReadTheirCountryAtTheirOwnOffset) {
    CompanyRecord company;
    std::memset(&company, ' ', sizeof company);
    put_text(company.country, "FR");
    char out[kAddressBlockSize];
    ASSERT_EQ(build_address_block(out, table_, dictionary_, reinterpret_cast<unsigned char*>(&company), 1, codes_,
                                  kCompanyCountryOffset),
              0);
    EXPECT_EQ(line_of(out, 3), padded("FRANCE"));
}

}  // namespace
