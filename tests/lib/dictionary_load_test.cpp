// Loading DDB.SYS and DCB.SYS through the file layer: the numbering the
// programs rely on, a missing field list, and a stored list that is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Builds small databases from YAML, loads their field dictionaries through the file layer and
// checks numbers, offsets and statuses. Each test calls build first: it writes the files, sets up
// the file table and points the data directory at them. The loaders report failures through
// record_check, which logs them in g_seen, so an empty g_seen means that nothing was reported.
const char kDictionaries[] = R"(
databases: [{name: DEMO, data_dir: DEMO}]
dictionaries:
  - contact: {fields: [{name: Industry, type: A, length: 3, code_table: I}, {name: Budget, type: N}]}
    company: {fields: [{name: Website, type: a, length: 30}]}
)";

struct Seen {
    std::string operation;
    int handle;
    int16_t status;
    bool slot_open;
};
std::vector<Seen> g_seen;
// Looks at the slot during the call, because the loader may close the file before the test gets
// control back. The status is returned unchanged, so logging does not alter what the loader
// answers.
int16_t record_check(const char* operation, int handle, int16_t status) {
    g_seen.push_back({operation, handle, status, file_block(handle) != nullptr});
    return status;
}

class DictionaryLoad : public ::testing::Test {
protected:
    void build(const std::string& yaml) {
        reset_run_settings();
        g_seen.clear();
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(yaml, dir_.path(), &errors), 0) << (errors.empty() ? "" : errors.front());
        init_file_table();
        // Must follow the reset at the top, which would otherwise undo the directory. The relative
        // names the loaders open are found through it.
        std::strcpy(run_settings().data_dir, "DEMO");
    }
    // Runs before the members are destroyed, so the files are closed while the temporary directory
    // still exists.
    void TearDown() override { close_all_files(); }
    std::string name(const FieldDictionary& d, int n) { return std::string(field_text(d.entries[n].name)); }
    TempDir dir_;
    FieldDictionary dictionary_;
};

TEST_F(DictionaryLoad, ContactFieldsAreNumberedAsTheProgramsExpect) {
    build(kDictionaries);
    ASSERT_EQ(load_field_dictionary(dictionary_, "DDB.SYS", record_check), 0);
    EXPECT_TRUE(g_seen.empty());
    // There are 21 slots below the stored fields, 36 fixed contact fields and the 2 from the YAML.
    // The count is 59 and the last field has number 58.
    EXPECT_EQ(+dictionary_.field_count, 21 + 36 + 2);
    EXPECT_EQ(name(dictionary_, 21), "Record Number");
    EXPECT_EQ(name(dictionary_, kFieldState), "State");
    EXPECT_EQ(+dictionary_.entries[kFieldState].offset, 150);
    EXPECT_EQ(name(dictionary_, 47), "Changed On");
    EXPECT_EQ(name(dictionary_, kFieldCountry), "Country");
    EXPECT_EQ(name(dictionary_, 56), "Company Number");
    EXPECT_EQ(+dictionary_.entries[56].offset, 394);
    EXPECT_EQ(name(dictionary_, 57), "Industry");
    EXPECT_EQ(+dictionary_.entries[57].offset, 404);  // right after the fixed part
    // Industry starts at 404 and is 3 long, so Budget starts at 407 and its 8 bytes end at 415.
    // Offsets leave out the two bytes at the start of the record, which is why the record length
    // is 417.
    EXPECT_EQ(+dictionary_.entries[58].offset, 407);
    EXPECT_EQ(+dictionary_.record_length, 406 + 3 + 8);
    EXPECT_EQ(name(dictionary_, 12), "Activity Date");
    EXPECT_EQ(dictionary_.entries[13].type, kUpperAlpha);

    // Each field has its definition record, coded ones with their table.
    int h = 0;
    // The handle is not closed here; TearDown closes whatever is still open.
    ASSERT_EQ(open_file(&h, "DEMO\\DDB.SYS", kModeReadOnly), 0);
    FieldDefinition def{};
    ASSERT_EQ(read_record(h, "FINDUSTRY       ", &def, sizeof def), 0);
    EXPECT_EQ(def.type_letter, 'A');
    EXPECT_EQ(def.coded, 'F');
    EXPECT_EQ(+def.width, 3);
    EXPECT_EQ(field_text(def.code_file), "P3.DAT");
    EXPECT_EQ(def.code_prefix[0], 'I');
    ASSERT_EQ(read_record(h, "FSTATE          ", &def, sizeof def), 0);
    EXPECT_EQ(def.code_prefix[0], '3');
}

TEST_F(DictionaryLoad, CompanyDictionariesHaveNoActivityFields) {
    build(kDictionaries);
    ASSERT_EQ(load_company_dictionary(dictionary_, record_check), 0);
    // The company list has 21 fixed fields in place of 36. With the 21 lower slots and the one
    // YAML field the count is 43, so Website gets number 42.
    EXPECT_EQ(+dictionary_.field_count, 21 + 21 + 1);
    for (int n = 0; n < kFirstStoredField; ++n) EXPECT_EQ(+dictionary_.entries[n].length, 0) << n;
    EXPECT_EQ(name(dictionary_, 38), "Country");
    EXPECT_EQ(name(dictionary_, 40), "Fax");
    EXPECT_EQ(name(dictionary_, 42), "Website");
    EXPECT_EQ(+dictionary_.entries[42].offset, 242);  // company record offset 244
    // The same file through the general loader.
    FieldDictionary again;
    ASSERT_EQ(load_field_dictionary(again, "DCB.SYS"), 0);
    // The whole structures are compared, unused slots included, so both loaders have to leave
    // exactly the same bytes.
    EXPECT_EQ(std::memcmp(&again, &dictionary_, sizeof again), 0);
}

TEST_F(DictionaryLoad, AMissingFieldListIsToldAndLeavesOnlyTheSystemFields) {
    // DDB.SYS without records
    build("databases: [{name: DEMO, data_dir: DEMO}]\nmessages: {193: \"The field dictionary could not be read\"}");
    // The filler makes a slot that the loader did not write visible, where a zeroed structure
    // would hide it.
    std::memset(&dictionary_, 0x5A, sizeof dictionary_);
    keyboard_use_none();   // the message box then also goes to standard error
    testing::internal::CaptureStderr();
    // Status 4 is the record manager's answer for a key that is not found: the file opens, but it
    // holds no field list.
    EXPECT_EQ(load_field_dictionary(dictionary_, "DDB.SYS", record_check), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The field dictionary could not be read\n");
    // The count of 21 covers the lower slots alone. The activity fields are usable although no
    // stored field could be read.
    EXPECT_EQ(+dictionary_.field_count, kFirstStoredField);
    EXPECT_EQ(name(dictionary_, 20), "Completed By");
    EXPECT_EQ(+dictionary_.entries[21].length, 0);
}

TEST_F(DictionaryLoad, AStoredCountThatDoesNotFitIsRefused) {
    // A field list that claims 500 fields in a record of 3.
    build(std::string("databases: [{name: DEMO, data_dir: DEMO}]\n") + R"(
records:
  - file: DDB.SYS
    length: 128
    key: "fPROSPECT  "
    fields:
      - {at: 2, text: "fPROSPECT  "}
      - {at: 58, u16: 500}
)");
    std::memset(&dictionary_, 0x5A, sizeof dictionary_);
    // 500 stored fields and the 21 lower slots would need 521 numbers, far beyond the table. The
    // count has to be refused before any entry is moved.
    EXPECT_EQ(load_field_dictionary(dictionary_, "DDB.SYS", record_check), kDictionaryDamaged);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].operation, "dictionary fields");
    EXPECT_EQ(g_seen[0].status, kDictionaryDamaged);
    EXPECT_TRUE(g_seen[0].slot_open);  // reported while the file is open, so it is named
    const FieldDictionary zero{};
    EXPECT_EQ(std::memcmp(&dictionary_, &zero, sizeof zero), 0);
    // The handle logged during the report is looked up again after the return, when its slot must
    // be empty.
    EXPECT_EQ(file_block(g_seen[0].handle), nullptr);  // and closed afterwards
}

TEST_F(DictionaryLoad, AFileThatDoesNotOpenIsReportedAsTheOpen) {
    build(kDictionaries);
    // The files exist but are looked for in another directory, so the open itself fails. No slot
    // was taken, which is why handle 0 is reported. The operation text tells which of the two
    // files was meant.
    std::strcpy(run_settings().data_dir, "NOWHERE");
    EXPECT_NE(load_field_dictionary(dictionary_, "DDB.SYS", record_check), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].operation, "open ddb");
    EXPECT_EQ(g_seen[0].handle, 0);
    g_seen.clear();
    EXPECT_NE(load_company_dictionary(dictionary_, record_check), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].operation, "open dcb");
}

}  // namespace
