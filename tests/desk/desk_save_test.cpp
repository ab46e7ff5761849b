// Saving, deleting and numbering on the desk against real files: the
// merge of a change another station stored meanwhile (its edge cases as a
// table), a stored record that cannot be read back, the rights and empty
// tests, the address carried to contacts (passing over those that are not
// the user's), a record held at another station that stops a save or a
// delete before anything is written or deleted, in either mode, and the
// number counter with its lock.
//
// The other station here is the test writing the stored record while the
// desk holds no lock on it (a station in single-user mode, a task step or
// an import), or the lock-holding stand-in process.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "desk/contact_name.h"
#include "desk/screens/desk_delete.h"
#include "desk/screens/desk_save.h"
#include "desk/screens/record_numbers.h"
#include "desk/screens/screen_state.h"
#include "desk/desk_settings.h"
#include "lib/dates/calendar.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/second_station.h"

namespace {

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
dictionaries:
  - database: T
    contact: {description: "Contacts", fields: []}
    company:
      description: "Companies"
      fields:
        - {name: Credit Terms, type: A, length: 10}
database_settings:
  - database: T
    company_file: Y
    contact_keys:
      - {name: Record Number, field: 21}
      - {name: Last Name, field: 35}
    company_number_key: {name: Company Number, field: 56}
    company_keys:
      - {name: Company Number, field: 21}
      - {name: Company Name, field: 22}
    counter: {contacts: 30, companies: 77}
companies:
  - {number: "77", name: "ACME WIDGETS", street: [1 Dock Street], city: Portland, state: ME, zip: "04101",
     phone: "2075550100", country: US, owner: "ANN ", fields: {Credit Terms: NET 30}}
  - {number: "78", name: "Other Firm", city: Bath, state: ME, owner: "ANN "}
contacts:
  - {number: "1", company: "77", use_company_address: Y, first: Ann, last: Ames, owner: "ANN ",
     activities: [{date: "20240102", code: CAL}, {date: "20240103", code: PRI}]}
  - {number: "2", company: "77", use_company_address: Y, first: Bo, last: Bell, owner: "JDS "}
  - {number: "3", company: "77", use_company_address: N, first: Cy, last: Cole, city: Bath, owner: "ANN "}
  - {number: "4", company: "78", use_company_address: Y, first: Di, last: Dunn, owner: "ANN "}
records:
  # Company 79 as another station left it: a length word beyond any record.
  - {file: P2.DAT, length: 300, fill: " ", length_word: 9999, fields: [{at: 2, text: "        79", width: 10}]}
messages:
  0: "Press a key:"
  30: "No memory"
  82: "Delete it? (Y/N)"
  121: "Deleting the contact..."
  123: "Empty - save anyway? (Y/N)"
  124: "Record %s was changed at another station"
  191: "Not yours to change"
  193: "No dictionary"
  486: "Record %s is in use"
  568: "Deleting the company..."
  570: "Record %s was not saved: status %d"
  571: "Contact %s is not yours: nothing deleted"
  572: "Contact %s is in use: nothing deleted"
  573: "%d contacts kept their address"
  574: "The counter is in use"
  575: "No room after %s"
  580: "Company %s is in use: nothing deleted"
  581: "Contact %s is in use: the company was not saved"
)yaml";

class DeskFiles : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        open_desk_files(2);
        fix_time_of_day(2024, 5, 6);
        reset_desk_settings();
    }
    // The desk's files in multi-user (2) or single-user (1) mode.
    void open_desk_files(int16_t multi_user) {
        close_all_files();
        init_file_table(multi_user);
        RunSettings& rs = run_settings();
        rs.multi_user = multi_user;
        std::snprintf(rs.database_name, sizeof rs.database_name, "T");
        int volume = 0;
        ASSERT_EQ(open_file(&volume, "VOLUME.SYS", kModeNormal), 0);
        ASSERT_EQ(read_key_setup(volume, kContactKeySetupKind, "T", rs.current_key_setup), 0);
        h_.slot[kDeskVolume] = volume;
        for (auto [slot, name] : {std::pair{kDeskContacts, "P1.DAT"}, {kDeskCompanies, "P2.DAT"}, {kDeskActivities, "P4.DAT"}}) {
            int handle = 0;
            ASSERT_EQ(open_file(&handle, name, kModeNormal), 0) << name;
            h_.slot[slot] = handle;
        }
    }
    void TearDown() override {
        set_epoch_source(nullptr);
        ScreenFixture::TearDown();
    }
    // What the user answers to the questions and boxes, in order (a key
    // script; Break keeps the screen the answer is given to).
    void answers(const std::string& script) { ASSERT_TRUE(keyboard_use_script(script)); }

    CompanyRecord company(const char* number) {
        CompanyRecord c{};
        EXPECT_EQ(read_company(h_[kDeskCompanies], number, c), 0) << number;
        return c;
    }
    bool company_exists(const char* number) {
        CompanyRecord c{};
        return read_company(h_[kDeskCompanies], number, c) == 0;
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_EQ(read_contact(h_[kDeskContacts], number, c), 0) << number;
        return c;
    }
    bool contact_exists(const char* number) {
        ContactRecord c{};
        return read_contact(h_[kDeskContacts], number, c) == 0;
    }
    int activities_of(const char* number) {
        int n = 0;
        ActivityRecord a{};
        start_read(h_[kDeskActivities], 0, number);
        while (read_forward(h_[kDeskActivities], 0, &a, sizeof a) == 0 &&
               std::memcmp(a.record_number, number, kRecordIdSize) == 0)
            ++n;
        return n;
    }
    // The other station's change: stored straight away, under no lock.
    void stored_elsewhere(const CompanyRecord& c) { ASSERT_EQ(write_company(h_[kDeskCompanies], c), 0); }
    // Row 22 of the last screen seen at a Break of the answers.
    std::string box_seen() const {
        if (seen_screens().empty()) return "";
        const std::string& row = seen_screens().back()[22];
        const size_t from = row.find_first_not_of(' ');
        return from == std::string::npos ? "" : std::string(field_text(row.c_str() + from, row.size() - from));
    }

    DeskHandles h_;
};

// The record the desk shows, as read: the shown record and its saved copy.
struct OnScreen {
    CompanyRecord shown{};
    CompanyRecord saved{};
};

TEST_F(DeskFiles, AnUnchangedRecordIsNotWrittenAChangedOneIsStampedAndMarkedForRemoteExport) {
    OnScreen s{company("        77"), company("        77")};
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
    EXPECT_TRUE(field_is_blank(company("        77").changed_date));
    put_text(s.shown.phone, "2075559999");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
    const CompanyRecord stored = company("        77");
    EXPECT_EQ(field_text(stored.phone), "2075559999");
    EXPECT_EQ(std::string(stored.changed_date, 8), "20240506");
    EXPECT_EQ(stored.remote_changed, 'Y');
    EXPECT_EQ(std::memcmp(&s.saved, &s.shown, sizeof s.saved), 0);   // the saved copy follows
}

struct MergeCase {
    const char* what;
    const char* name_here;    // nullptr: the name is not edited here
    const char* terms_here;
    const char* name_there;   // the other station's stored change
    const char* terms_there;
    const char* name_after;   // on screen after the merge, and stored after the second save
    const char* terms_after;
};

class DeskMergeOnFile : public DeskFiles, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(DeskMergeOnFile, AnotherStationsChangeIsMergedFieldByFieldAndTheRecordStaysUnsavedUntilSavedAgain) {
    const MergeCase& c = GetParam();
    OnScreen s{company("        77"), company("        77")};
    char* terms = reinterpret_cast<char*>(s.shown.dictionary_fields);
    if (c.name_here) put_text(s.shown.address_block.company_name, c.name_here);
    if (c.terms_here) put_text(terms, 10, c.terms_here);
    CompanyRecord there = company("        77");
    if (c.name_there) put_text(there.address_block.company_name, c.name_there);
    if (c.terms_there) put_text(reinterpret_cast<char*>(there.dictionary_fields), 10, c.terms_there);
    stored_elsewhere(there);

    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 1);   // look again: not saved
    EXPECT_EQ(box_seen(), "Record 77 was changed at another station");
    EXPECT_EQ(field_text(company("        77").address_block.company_name), c.name_there ? c.name_there : "ACME WIDGETS")
        << "nothing written";
    EXPECT_EQ(field_text(s.shown.address_block.company_name), c.name_after);
    EXPECT_EQ(field_text(terms, 10), c.terms_after);

    EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
    const CompanyRecord stored = company("        77");
    EXPECT_EQ(field_text(stored.address_block.company_name), c.name_after);
    EXPECT_EQ(field_text(reinterpret_cast<const char*>(stored.dictionary_fields), 10), c.terms_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeskMergeOnFile,
    ::testing::Values(
        MergeCase{"different fields: both kept", nullptr, "NET 60", "ACME TOOLS", nullptr, "ACME TOOLS", "NET 60"},
        MergeCase{"one field changed at both: this station's edit stands, nothing spliced", "ACME CORP", nullptr,
                  "ACME WIDGETS INC", nullptr, "ACME CORP", "NET 30"},
        MergeCase{"a field changed only there is taken", "ACME WIDGETS CO", nullptr, nullptr, "COD",
                  "ACME WIDGETS CO", "COD"},
        MergeCase{"the same field changed alike at both", nullptr, "NET 60", nullptr, "NET 60", "ACME WIDGETS",
                  "NET 60"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DeskFiles, AStoredRecordThatCannotBeReadBackRefusesTheSave) {
    // The screen's copy of company 79 from before the other station broke it.
    OnScreen s;
    std::memset(&s.shown, ' ', sizeof s.shown);
    s.shown.length = 300;
    put_text(s.shown.company_number, "        79");
    put_text(s.shown.address_block.company_name, "Broken Firm");
    s.saved = s.shown;
    put_text(s.shown.phone, "2075559999");
    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 1);
    EXPECT_NE(box_seen().find("Record 79 was not saved: status"), std::string::npos) << box_seen();
    EXPECT_EQ(field_text(s.shown.phone), "2075559999");   // still on screen, unsaved
}

TEST_F(DeskFiles, RightsAndTheEmptyRecordQuestion) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 4;   // the user's own records and those without an owner
    std::memcpy(rs.user_code, "ANN ", 4);
    {   // not the user's: refused
        OnScreen s{company("        77"), company("        77")};
        std::memcpy(s.saved.owner, "JDS ", 4);
        put_text(s.shown.phone, "2075559999");
        answers(R"(Break "x")");
        EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
        EXPECT_EQ(box_seen(), "Not yours to change");
        EXPECT_EQ(field_text(company("        77").phone), "2075550100");
    }
    {   // a contact not the user's may still take a new activity summary
        ContactRecord shown = contact("         2");
        ContactRecord saved = shown;
        put_text(shown.last_activity_date, "20240506");
        EXPECT_EQ(save_contact(h_, shown, saved), 0);
        EXPECT_EQ(std::string(contact("         2").last_activity_date, 8), "20240506");
        put_text(shown.last_name, "Ball");
        answers(R"(Break "x")");
        EXPECT_EQ(save_contact(h_, shown, saved), 0);
        EXPECT_EQ(field_text(contact("         2").last_name), "Bell");
    }
    {   // an empty record: asked, and written only on Y
        OnScreen s{company("        78"), company("        78")};
        std::memset(&s.shown.address_block, ' ', 162);
        answers(R"(Break "n")");
        EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
        EXPECT_EQ(field_text(company("        78").address_block.company_name), "Other Firm");
        answers(R"(Break "Y")");
        EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
        EXPECT_TRUE(field_is_blank(company("        78").address_block.company_name));
    }
}

TEST_F(DeskFiles, AContactWithoutNamesIsStoredWithoutItsPrefix) {
    ContactRecord shown = contact("         3");
    ContactRecord saved = shown;
    put_text(shown.prefix, "Dr.");
    std::memset(shown.first_name, ' ', 36);
    EXPECT_EQ(save_contact(h_, shown, saved), 0);
    EXPECT_TRUE(field_is_blank(contact("         3").prefix));
}

TEST_F(DeskFiles, TheNewAddressGoesToTheContactsThatUseItPassingOverThoseNotTheUsers) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 4;
    std::memcpy(rs.user_code, "ANN ", 4);
    OnScreen s{company("        77"), company("        77")};
    put_text(s.shown.address_block.city, "Bangor");
    put_text(s.shown.country, "GB");
    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
    EXPECT_EQ(box_seen(), "1 contacts kept their address");   // 2 is not Ann's
    const ContactRecord moved = contact("         1");
    EXPECT_EQ(field_text(moved.address_block.city), "Bangor");
    EXPECT_EQ(std::string(moved.country, 2), "GB");
    EXPECT_EQ(moved.remote_changed, 'Y');
    EXPECT_EQ(field_text(contact("         2").address_block.city), "Portland");
    EXPECT_EQ(field_text(contact("         3").address_block.city), "Bath");   // keeps its own address
    EXPECT_EQ(field_text(company("        77").address_block.city), "Bangor");
}

// A record another station holds, met by a desk in multi-user mode (its
// named lock refused) and by one in single-user mode (which takes no
// locks: the hold shows at the write or delete): whatever would have been
// written or deleted stays as it was, with the message.
class DeskHeldElsewhere : public DeskFiles, public ::testing::WithParamInterface<int16_t> {
protected:
    void SetUp() override {
        DeskFiles::SetUp();
        open_desk_files(GetParam());
    }
    std::unique_ptr<SecondStation> hold(const char* file, const char* key) {
        auto other = std::make_unique<SecondStation>(tmp_.file("db"), file, key);
        EXPECT_TRUE(other->holding());
        return other;
    }
};

TEST_P(DeskHeldElsewhere, AHeldContactIsNotDeletedAndKeepsItsActivities) {
    auto other = hold("P1.DAT", "         1");
    ContactRecord shown = contact("         1");
    char full_name[kFullNameWidth] = {};
    answers(R"("Y" Break "x")");
    EXPECT_EQ(delete_contact_with_activities(h_, shown, full_name), 0);
    EXPECT_EQ(box_seen(), GetParam() > 1 ? "Record 1 is in use" : "Contact 1 is in use: nothing deleted");
    EXPECT_TRUE(other->release());
    EXPECT_TRUE(contact_exists("         1"));
    EXPECT_EQ(activities_of("         1"), 2);
    // Once let go, the delete takes the contact and its activities.
    answers(R"("Y")");
    EXPECT_EQ(delete_contact_with_activities(h_, shown, full_name), 1);
    EXPECT_FALSE(contact_exists("         1"));
    EXPECT_EQ(activities_of("         1"), 0);
}

TEST_P(DeskHeldElsewhere, AHeldContactOrCompanyStopsTheCompanyDeleteWithNothingDeleted) {
    struct Case {
        const char* file;
        const char* key;
        const char* multi_user_message;
        const char* single_user_message;
    } cases[] = {
        {"P1.DAT", "         2", "Contact 2 is in use: nothing deleted", "Contact 2 is in use: nothing deleted"},
        {"P2.DAT", "        77", "Record 77 is in use", "Company 77 is in use: nothing deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto other = hold(c.file, c.key);
        CompanyRecord shown = company("        77");
        FindCriteria pair[2];
        answers(R"("Y" Break "x")");
        EXPECT_EQ(delete_company_with_contacts(h_, shown, pair), 0);
        EXPECT_EQ(box_seen(), GetParam() > 1 ? c.multi_user_message : c.single_user_message);
        EXPECT_TRUE(other->release());
        EXPECT_TRUE(company_exists("        77"));
        for (const char* n : {"         1", "         2", "         3"}) EXPECT_TRUE(contact_exists(n)) << n;
        EXPECT_EQ(activities_of("         1"), 2);
        unlock_name(h_[kDeskCompanies], "        77");   // the screen lets the company go
    }
}

TEST_P(DeskHeldElsewhere, AHeldContactStopsTheCompanysNewAddressWithNothingWritten) {
    auto other = hold("P1.DAT", "         2");
    OnScreen s{company("        77"), company("        77")};
    put_text(s.shown.address_block.city, "Bangor");
    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 1);   // stays on screen, unsaved
    EXPECT_EQ(box_seen(), "Contact 2 is in use: the company was not saved");
    EXPECT_TRUE(other->release());
    EXPECT_EQ(field_text(company("        77").address_block.city), "Portland");
    for (const char* n : {"         1", "         2"}) EXPECT_EQ(field_text(contact(n).address_block.city), "Portland") << n;
    // Free again: the next save carries it to both.
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 0);
    for (const char* n : {"         1", "         2"}) EXPECT_EQ(field_text(contact(n).address_block.city), "Bangor") << n;
}

TEST_P(DeskHeldElsewhere, AHeldCompanyIsNotWritten) {
    auto other = hold("P2.DAT", "        77");
    OnScreen s{company("        77"), company("        77")};
    put_text(s.shown.address_block.city, "Bangor");
    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, s.shown, s.saved), 1);
    EXPECT_EQ(box_seen(), "Record 77 is in use");
    EXPECT_TRUE(other->release());
    EXPECT_EQ(field_text(company("        77").address_block.city), "Portland");
    EXPECT_EQ(field_text(contact("         1").address_block.city), "Portland");
}

INSTANTIATE_TEST_SUITE_P(Modes, DeskHeldElsewhere, ::testing::Values(int16_t{2}, int16_t{1}),
                         [](const auto& info) { return std::string(info.param > 1 ? "MultiUser" : "SingleUser"); });

struct StoppedDelete {
    const char* what;
    bool foreign_owner;   // a contact another rep owns, under record security
    bool held;            // a contact another station holds
    const char* message;
};

class DeskDeleteStopped : public DeskFiles, public ::testing::WithParamInterface<StoppedDelete> {};

TEST_P(DeskDeleteStopped, ACompanyDeleteStopsBeforeAnythingGoesWhenAContactMayNotGo) {
    const StoppedDelete& c = GetParam();
    RunSettings& rs = run_settings();
    rs.record_security = c.foreign_owner;
    rs.access_level = 4;
    std::memcpy(rs.user_code, "ANN ", 4);
    std::unique_ptr<SecondStation> other;
    if (c.held) {
        other = std::make_unique<SecondStation>(tmp_.file("db"), "P1.DAT", "         1");
        ASSERT_TRUE(other->holding());
    }
    CompanyRecord shown = company("        77");
    FindCriteria pair[2];
    answers(R"("Y" Break "x")");
    EXPECT_EQ(delete_company_with_contacts(h_, shown, pair), 0);
    EXPECT_EQ(box_seen(), c.message);
    if (other) {
        EXPECT_TRUE(other->release());
    }
    EXPECT_TRUE(company_exists("        77"));
    for (const char* n : {"         1", "         2", "         3"}) EXPECT_TRUE(contact_exists(n)) << n;
    EXPECT_EQ(activities_of("         1"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeskDeleteStopped,
    ::testing::Values(StoppedDelete{"not the user's", true, false, "Contact 2 is not yours: nothing deleted"},
                      StoppedDelete{"held elsewhere", false, true, "Contact 1 is in use: nothing deleted"}),
    [](const auto& info) { return std::string(info.param.held ? "Held" : "NotTheUsers"); });

// The screen's lock lost meanwhile (files closed around a command, the
// record taken at another station): nothing is written or deleted.
TEST_F(DeskFiles, ARecordAnotherStationTookMeanwhileIsNeitherSavedNorDeleted) {
    SecondStation company_holder(tmp_.file("db"), "P2.DAT", "        77");
    SecondStation contact_holder(tmp_.file("db"), "P1.DAT", "         4");
    ASSERT_TRUE(company_holder.holding());
    ASSERT_TRUE(contact_holder.holding());
    CompanyRecord shown = company("        77");
    CompanyRecord saved = shown;
    put_text(shown.address_block.city, "Saco");
    answers(R"(Break "x")");
    EXPECT_EQ(save_company(h_, shown, saved), 1);
    EXPECT_EQ(box_seen(), "Record 77 is in use");
    FindCriteria pair[2];
    answers(R"("Y" Break "x")");
    EXPECT_EQ(delete_company_with_contacts(h_, shown, pair), 0);
    EXPECT_EQ(box_seen(), "Record 77 is in use");
    ContactRecord dunn = contact("         4");
    char full_name[kFullNameWidth] = {};
    answers(R"("Y" Break "x")");
    EXPECT_EQ(delete_contact_with_activities(h_, dunn, full_name), 0);
    EXPECT_EQ(box_seen(), "Record 4 is in use");
    EXPECT_TRUE(company_holder.release());
    EXPECT_TRUE(contact_holder.release());
    EXPECT_EQ(std::string(field_text(company("        77").address_block.city)), "Portland");
    for (const char* n : {"         1", "         2", "         3", "         4"}) EXPECT_TRUE(contact_exists(n)) << n;
    EXPECT_EQ(activities_of("         1"), 2);
}

TEST_F(DeskFiles, ACompanyDeleteTakesItsContactsAndAllTheirActivities) {
    CompanyRecord shown = company("        77");
    FindCriteria pair[2];
    answers(R"(Break "y")");
    EXPECT_EQ(delete_company_with_contacts(h_, shown, pair), 1);
    EXPECT_FALSE(company_exists("        77"));
    for (const char* n : {"         1", "         2", "         3"}) EXPECT_FALSE(contact_exists(n)) << n;
    EXPECT_EQ(activities_of("         1"), 0);   // the private one too
    EXPECT_TRUE(contact_exists("         4"));     // another company's contact stays
    EXPECT_TRUE(number_blank(reinterpret_cast<unsigned char*>(&shown)));
}

struct NumberCase {
    const char* typed;
    const char* prefix;   // the comm file's default
    const char* number;
};

class DeskNumbers : public DeskFiles, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(DeskNumbers, NewNumbersFromTheCounterSkipTheNumbersOnFile) {
    const NumberCase& c = GetParam();
    std::snprintf(desk_settings().number_prefix, sizeof desk_settings().number_prefix, "%s", c.prefix);
    CompanyRecord shown{};
    put_text(shown.company_number, c.typed);
    EXPECT_EQ(next_company_number(shown, h_, false), 0);
    EXPECT_EQ(std::string(shown.company_number, 10), c.number);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeskNumbers,
                         ::testing::Values(NumberCase{"", "", "        80"},     // 78 and 79 are on file: passed over
                                           NumberCase{"AB", "", "AB      78"},   // letters typed stay in front
                                           NumberCase{"", "T", "T       78"}),   // the default prefix
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DeskFiles, ACounterTooLargeForThePlacesThePrefixLeavesGivesNoNumber) {
    CompanyRecord shown{};
    put_text(shown.company_number, "ABCDEFGHI");   // one place left, the counter at 77
    answers(R"(Break "x")");
    EXPECT_NE(next_company_number(shown, h_, false), 0);
    EXPECT_EQ(box_seen(), "No room after ABCDEFGHI");
    EXPECT_TRUE(field_is_blank(shown.company_number));
    put_text(shown.company_number, "");
    EXPECT_EQ(next_company_number(shown, h_, false), 0);   // the counter did not move
    EXPECT_EQ(std::string(shown.company_number, 10), "        80");
}

TEST_F(DeskFiles, TheCounterLockHeldElsewhereGivesNoNumberAfterAWait) {
    SecondStation other(tmp_.file("db"), "VOLUME.SYS", "06T         ");
    ASSERT_TRUE(other.holding());
    CompanyRecord shown{};
    put_text(shown.company_number, "AB");   // a prefix typed: no record "AB" either
    answers(R"(Break "x")");
    EXPECT_NE(next_company_number(shown, h_, false), 0);
    EXPECT_EQ(box_seen(), "The counter is in use");
    EXPECT_TRUE(field_is_blank(shown.company_number));
    EXPECT_TRUE(other.release());
    put_text(shown.company_number, "");
    EXPECT_EQ(next_company_number(shown, h_, false), 0);   // free again: the counter goes on where it was
    EXPECT_EQ(std::string(shown.company_number, 10), "        80");
}

}  // namespace
