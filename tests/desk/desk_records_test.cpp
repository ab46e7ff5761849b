// The desk's record rules that need no screen: the merge of another
// station's change field by field, the start key a find places, the key
// and field tests of the match list and the browse, the territory rule,
// and the contact's full name and salutation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/contact_name.h"
#include "desk/screens/desk_context.h"
#include "desk/screens/salutation.h"
#include "desk/screens/find_criteria.h"
#include "desk/screens/match_list.h"
#include "desk/screens/record_merge.h"
#include "desk/screens/record_numbers.h"
#include "lib/dictionary/field_types.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "tasks/records/condition_records.h"

namespace {

// --- the merge ---

// A company dictionary of the fixed part's first fields, with the owner
// both whole (4) and as rep and group (3 + 1), as the company
// dictionaries have it.
FieldDictionary company_dictionary() {
    FieldDictionary d{};
    const struct {
        uint8_t type;
        uint8_t length;
        uint16_t at;   // record offset
    } fields[] = {{kUpperAlpha, 10, 2}, {kAlpha, 30, 12}, {kAlpha, 30, 42}, {kPhone, 20, 164},
                  {kUpperAlpha, 4, 189}, {kUpperAlpha, 3, 189}, {kUpperAlpha, 1, 192}, {kUpperAlpha, 2, 213}};
    // Entries below kFirstStoredField stay zeroed. n ends one past the last entry filled, so the
    // field count set from it includes those skipped entries.
    int n = kFirstStoredField;
    for (const auto& f : fields) {
        d.entries[n].type = f.type;
        d.entries[n].length = f.length;
        // Dictionary offsets count from behind the two-byte length word: the name at record offset
        // 12 is entered as 10.
        d.entries[n].offset = static_cast<uint16_t>(f.at - 2);
        ++n;
    }
    d.field_count = static_cast<uint16_t>(n);
    return d;
}

// The three sides of a merge: the record being edited, the copy kept from when it was read, and
// what is on file now. They start out alike, so whatever a test puts into one of them is the only
// difference the merge can find.
struct Records {
    CompanyRecord shown{};
    CompanyRecord saved{};
    CompanyRecord stored{};
    Records() {
        for (CompanyRecord* r : {&shown, &saved, &stored}) {
            std::memset(r, ' ', sizeof *r);
            // Set after the fill, which would otherwise leave blanks in the length word; 300 is
            // also the end of the range handed to merge_units.
            r->length = 300;
            put_text(r->company_number, "        77");
            put_text(r->address_block.company_name, "ACME WIDGETS");
            put_text(r->phone, "2075550100");
            put_text(r->owner, "JDSA");
        }
    }
    // The result is written into shown; the other two are only read. The range starts at 12, just
    // behind the company number at 2 to 11, so the number takes no part in the merge.
    void merge() {
        merge_stored_changes(reinterpret_cast<unsigned char*>(&shown), reinterpret_cast<const unsigned char*>(&saved),
                             reinterpret_cast<const unsigned char*>(&stored), merge_units(company_dictionary(), 12, 300));
    }
};

// A change is a difference from the saved copy, judged over the whole field. Byte by byte, the
// first case would go wrong: the blanks behind "ACME CORP" equal the saved ones from position 12
// on, so "INC" at 13 to 15 would be taken over and give "ACME CORP    INC".
TEST(DeskMerge, EachFieldIsTakenWholeFromTheStationThatChangedIt) {
    struct Case {
        const char* what;
        const char* name_here;    // nullptr: unchanged on this screen
        const char* name_there;   // nullptr: unchanged at the other station
        const char* name_after;
    } cases[] = {
        {"both changed one text field: this station's edit stands, nothing spliced", "ACME CORP", "ACME WIDGETS INC",
         "ACME CORP"},
        {"the other station's shorter name replaces the whole field", nullptr, "ACME", "ACME"},
        {"changed only here", "ACME TOOLS", nullptr, "ACME TOOLS"},
        {"changed nowhere", nullptr, nullptr, "ACME WIDGETS"},
    };
    for (const Case& c : cases) {
        Records r;
        if (c.name_here) put_text(r.shown.address_block.company_name, c.name_here);
        if (c.name_there) put_text(r.stored.address_block.company_name, c.name_there);
        r.merge();
        EXPECT_EQ(field_text(r.shown.address_block.company_name), c.name_after) << c.what;
    }
}

TEST(DeskMerge, ChangesInDifferentFieldsAreBothKept) {
    Records r;
    put_text(r.shown.phone, "2075559999");                 // here
    put_text(r.stored.address_block.street, "1 Pier Road");   // there
    r.merge();
    EXPECT_EQ(field_text(r.shown.phone), "2075559999");
    EXPECT_EQ(field_text(r.shown.address_block.street, 30), "1 Pier Road");
}

// The dictionary covers bytes 189 to 192 three times: as 4, as 3 and as 1. Merged apart, the rep
// from here and the group from there would make "MKLB", an owner neither station entered. As one
// unit, the edit on this screen wins whole.
TEST(DeskMerge, OverlappingFieldsMergeAsOneAndBytesNoFieldCoversOnTheirOwn) {
    Records r;
    put_text(r.shown.owner, "MKLA");    // the rep here
    put_text(r.stored.owner, "JDSB");   // the group there: the owner moves as one piece
    r.stored.dial_type = '4';           // a byte no field of this dictionary covers
    r.merge();
    EXPECT_EQ(std::string(r.shown.owner, 4), "MKLA");
    EXPECT_EQ(r.shown.dial_type, '4');
    const std::vector<MergeUnit> units = merge_units(company_dictionary(), 12, 300);
    for (const MergeUnit& u : units) {
        // A unit's offset is the record offset, length word included, not the dictionary's 187.
        if (u.offset == 189) {
            EXPECT_EQ(u.size, 4u) << "rep and group inside the owner";
        }
    }
}

// --- find criteria and the tests of the list ---

TEST(DeskFind, TheStartKeyOfEachTest) {
    // The start key is where reading in ascending order begins. GT turns the last blank into '!',
    // the next character, so that keys equal to the padded value lie before it. NE and LT can
    // match keys below the value and so begin at the lowest key, 30 blanks. EQ and PM begin at the
    // value itself.
    struct Case {
        int test;
        const char* value;
        std::string start_key;
    } cases[] = {
        {kStartGT, "SMITH          ", "SMITH         !"},   // the last blank raised by one
        {kStartNE, "SMITH          ", std::string(30, ' ')},
        {kStartLT, "SMITH", std::string(30, ' ')},
        {kStartEQ, "SMITH          ", "SMITH          "},
        {kStartPM, "SMI", "SMI"},
    };
    for (const Case& c : cases) {
        FindCriteria f;
        f.test = static_cast<int16_t>(c.test);
        std::snprintf(f.value, sizeof f.value, "%s", c.value);
        place_find_start_key(f);
        EXPECT_EQ(std::string(f.start_key), c.start_key) << c.test << " " << c.value;
    }
}

// The sales figure goes in as the raw bytes of a double at the start of the dictionary fields,
// over the blanks, so a company made without one holds a true zero there.
CompanyRecord company_named(const char* name, const char* city, double sales = 0) {
    CompanyRecord c{};
    std::memset(&c, ' ', sizeof c);
    put_text(c.address_block.company_name, name);
    put_text(c.address_block.city, city);
    std::memcpy(c.dictionary_fields, &sales, sizeof sales);
    return c;
}

// Runs one record through the list's test and returns its verdict: 0 match, 1 skip, 2 stop. The
// key is copied into a zeroed buffer, so zeros follow a short key.
int tested(const CompanyRecord& c, const FindCriteria& f, const char* key) {
    char current[101] = {};
    std::snprintf(current, sizeof current, "%s", key);
    return test_record_against_criteria(reinterpret_cast<const unsigned char*>(&c), f, current, f.value,
                                        criteria_compare_length(f, true));
}

// Keys arrive in ascending order. Once a key is past the value for LT, or past the prefix for PM,
// no later one can match and the list may stop. A key that fails GT by being equal can still be
// followed by greater ones, so it is only skipped.
TEST(DeskFind, KeyTestsSkipOrStopAsTheirOrderAllows) {
    struct Case {
        int test;
        const char* value;
        const char* key;
        int expected;   // 0 match, 1 skip, 2 stop
    } cases[] = {
        {kStartGT, "SMITH", "SMITH", 1},        // a key equal to the value is passed over
        {kStartGT, "SMITH", "SMYTHE", 0},
        {kStartPM, "SMI", "SMITH", 0},
        {kStartPM, "SMI", "SNOW", 2},           // the first key that does not begin with it ends the list
        {kStartPM, "smi", "SMITH", 0},          // case is not compared
        {kStartNE, "SMITH", "SMITH", 1},        // NE, NF and SF read the whole path
        {kStartSF, "MIT", "JONES", 1},
        {kStartNF, "MIT", "SMITH", 1},
        {kStartLT, "SMITH", "SNOW", 2},
        {kStartLE, "SMITH", "SMITH", 0},
    };
    for (const Case& c : cases) {
        FindCriteria f;
        f.test = static_cast<int16_t>(c.test);
        std::snprintf(f.value, sizeof f.value, "%s", c.value);
        f.key_length = static_cast<int16_t>(std::strlen(c.value));
        // Comes after the test and value are set, since the start key is worked out from both.
        place_find_start_key(f);
        EXPECT_EQ(tested(company_named("X", "Y"), f, c.key), c.expected) << c.test << " " << c.value << " " << c.key;
    }
}

// The key order says nothing about a field that is no key, so a record failing the second test is
// skipped, not taken as the end. The key "A" is the same in every call; only the second test
// decides the outcome.
TEST(DeskFind, TheSecondTestOnAFieldThatIsNoKey) {
    FindCriteria text;
    text.test = kStartPM;
    text.second_test = kTestEQ;
    text.second_type = kAlpha;
    text.second_length = 20;
    // Second-test offsets also leave out the length word: the address block starts at record
    // offset 12, hence 10 plus the city's place in the block.
    text.second_offset = static_cast<int16_t>(offsetof(AddressBlock, city) + 10);
    std::memcpy(text.second_value, "Halifax", 7);
    EXPECT_EQ(tested(company_named("A", "HALIFAX"), text, "A"), 0);   // case is not compared
    EXPECT_EQ(tested(company_named("A", "Bangor"), text, "A"), 1);    // skipped, the list reads on

    FindCriteria sf = text;
    sf.second_test = kTestSF;
    // The criteria were copied from the test above. Without clearing, "fax" over "Halifax" would
    // leave "faxifax" as the text to look for.
    std::memset(sf.second_value, 0, sizeof sf.second_value);
    std::memcpy(sf.second_value, "fax", 3);
    EXPECT_EQ(tested(company_named("A", "Halifax"), sf, "A"), 0);

    FindCriteria number;
    number.test = kStartPM;
    number.second_test = kTestGT;
    number.second_type = kDollar;
    number.second_length = 8;
    number.second_offset = static_cast<int16_t>(offsetof(CompanyRecord, dictionary_fields) - 2);
    const double limit = 1000;
    // A kDollar value is compared as a double, so the limit is stored as its eight bytes, not as
    // digits. GT is strict: 1500 matches and 1000 is skipped.
    std::memcpy(number.second_value, &limit, sizeof limit);
    EXPECT_EQ(tested(company_named("A", "B", 1500), number, "A"), 0);
    EXPECT_EQ(tested(company_named("A", "B", 1000), number, "A"), 1);
}

// --- territories ---

TerritoryTable territories(std::initializer_list<TerritoryEntry> entries) {
    // Entries not given stay blank, and a blank low zip ends the table. The order given is kept,
    // because the first entry that holds a zip wins.
    TerritoryTable t{};
    std::memset(&t, ' ', sizeof t);
    size_t i = 0;
    for (const TerritoryEntry& e : entries) t.entries[i++] = e;
    return t;
}

TerritoryEntry territory(const char* low, const char* high, const char* rep) {
    TerritoryEntry e{};
    std::memset(&e, ' ', sizeof e);
    put_text(e.low_zip, low);
    put_text(e.high_zip, high);
    put_text(e.rep, rep);
    return e;
}

// Gives back the first three bytes of the owner, the rep without the group. The result is 1 when a
// rep was put in and 0 when the owner was left alone.
std::string rep_after(const TerritoryTable* table, const char* zip, const char* owner, bool new_record, int* result) {
    CompanyRecord c{};
    std::memset(&c, ' ', sizeof c);
    put_text(c.address_block.zip, zip);
    put_text(c.owner, owner);
    *result = assign_rep_by_territory(table, &c, kZipOffset, kCompanyOwnerAt, new_record);
    return std::string(c.owner, 3);
}

TEST(DeskTerritories, TheFirstTerritoryHoldingTheZipOverEachBoundsLengthGivesTheRep) {
    reset_run_settings();
    RunSettings& rs = run_settings();
    rs.record_security = true;
    std::memcpy(rs.user_code, "ANN ", 4);
    // Traced: 04199 is cut to 041 and falls within 040 to 041, so JDS. 04500 gives 045, above 041
    // but within 030 to 049, so MKL. 05001 fits neither, and the blank third entry ends the search
    // before 05 is tried.
    const TerritoryTable t = territories({territory("040", "041", "JDS"), territory("030", "049", "MKL"),
                                          territory("", "", ""), territory("05", "05", "RTB")});
    struct Case {
        const char* zip;
        const char* owner;
        bool new_record;
        const char* rep;
        int result;
        const char* what;
    } cases[] = {
        {"04199-1234", "   ", true, "JDS", 1, "three-digit bounds hold every zip of those first digits"},
        {"04500", "ANN", true, "MKL", 1, "overlapping: the first that holds it; record security's code replaced"},
        {"05001", "ANN", true, "ANN", 0, "an entry after a blank low zip is never reached: the user's own code stays"},
        {"99999", "   ", true, "ANN", 1, "no territory: a new record is the user's, never without a rep"},
        {"04101", "RTB", false, "RTB", 0, "an existing assignment stays"},
        {"04101", "   ", false, "JDS", 1, "an existing record without a rep gets one"},
        {"          ", "   ", true, "   ", 0, "no zip: nothing"},
    };
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(rep_after(&t, c.zip, c.owner, c.new_record, &result), c.rep) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
    int result = -1;
    // Record security is still on here, so the user's code as a fallback needs a table: the same
    // blank rep on a new record became ANN above.
    EXPECT_EQ(rep_after(nullptr, "04101", "   ", true, &result), "   ") << "no table leaves the rep alone";
    rs.record_security = false;
    EXPECT_EQ(rep_after(&t, "99999", "   ", true, &result), "   ") << "without record security blank stays blank";
    // The run settings are shared by the whole process; without this, later tests would start with
    // this user code.
    reset_run_settings();
}

// --- names ---

ContactRecord named(const char* prefix, const char* first, char middle, const char* last, const char* salutation = "") {
    ContactRecord c{};
    std::memset(&c, ' ', sizeof c);
    put_text(c.prefix, prefix);
    put_text(c.first_name, first);
    c.middle_initial = middle;
    put_text(c.last_name, last);
    put_text(c.salutation, salutation);
    return c;
}

// Blank parts drop out together with their space, and the initial gets a point. The buffer is used
// again for each name, so the rest of it must be blanked: otherwise the second result would read
// "Dr. LindqvistMarchetti". It has no terminating zero, hence the width passed when reading it.
TEST(DeskNames, TheFullName) {
    char text[kFullNameWidth] = {};
    format_contact_full_name(text, named("Ms.", "Helen", 'A', "Marchetti"));
    EXPECT_EQ(field_text(text, kFullNameWidth), "Ms. Helen A. Marchetti");
    format_contact_full_name(text, named("Dr.", "", ' ', "Lindqvist"));
    EXPECT_EQ(field_text(text, kFullNameWidth), "Dr. Lindqvist");
    format_contact_full_name(text, named("Mr.", "", ' ', ""));
    EXPECT_EQ(std::string(text, kFullNameWidth), std::string(kFullNameWidth, ' '));   // no name: 65 blanks
}

// The old name decides whether an existing salutation still fits: "Danny" is replaced when the
// name differs from the old one and kept when it does not. Initials are no name to greet by, so
// those cases fall back to the prefix and last name even when informal. The result is 1 when a
// salutation was built, 0 when it was left.
TEST(DeskNames, TheSalutationFormalOrByFirstName) {
    // The first case's name is blank as well and so equals this one, yet its blank salutation is
    // still filled in.
    const char blank_old[kOldNameSize + 1] = "                                              ";
    struct Case {
        ContactRecord contact;
        bool formal;
        const char* salutation;
        const char* what;
    } cases[] = {
        {named("", "", ' ', ""), false, "Sir/Madam", "no name"},
        {named("Mr.", "Daniel", 'R', "Okafor"), false, "Daniel", "informal: the first name"},
        {named("Mr.", "Daniel", 'R', "Okafor"), true, "Mr. Okafor", "formal flag"},
        {named("Mr.", "D", ' ', "Okafor"), false, "Mr. Okafor", "one letter"},
        {named("Mr.", "D.", ' ', "Okafor"), false, "Mr. Okafor", "a letter and a point"},
        {named("", "D. R.", ' ', "Okafor"), false, "Okafor", "two initials, no prefix"},
        {named("Mr.", "Daniel", 'R', "Okafor", "Danny"), false, "Daniel", "the name changed since it was built"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(build_salutation(c.contact, c.formal, blank_old), 1) << c.what;
        EXPECT_EQ(field_text(c.contact.salutation), c.salutation) << c.what;
    }
    // The name as it was when the salutation was built: the salutation stays.
    ContactRecord kept = named("Mr.", "Daniel", 'R', "Okafor", "Danny");
    // The old name is a block of bytes starting at the prefix; passing the contact's own makes old
    // and new identical.
    EXPECT_EQ(build_salutation(kept, false, kept.prefix), 0);
    EXPECT_EQ(field_text(kept.salutation), "Danny");
}

}  // namespace
