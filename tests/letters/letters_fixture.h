// The small office the letter tests print for: a contact dictionary with a
// field of every type, one contact who fills them, a coded field's table,
// an account rep, the US address template, a printer and forms, and the
// messages the letter module shows. Each test runs in a fresh copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "letters/letter_messages.h"
#include "lib/dates/calendar.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/records/output_records.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

inline const char* kLetterOffice = R"yaml(
databases: [{name: OFFICE, data_dir: OFFICE}]
dictionaries:
  - contact:
      fields:
        - {name: Industry, type: A, length: 3, code_table: I}
        - {name: Visits, type: S}
        - {name: Budget, type: N, decimals: 2}
        - {name: Sales, type: $}
        - {name: Discount, type: "%"}
        - {name: Since, type: D}
        - {name: Mobile, type: P}
        - {name: Best Time, type: T}
        - {name: Priority, type: i}
        - {name: Remarks, type: a, length: 20}
        - {name: Newsletter, type: L, length: 1}
        - {name: Overseas, type: I}
codes:
  "I": [[SHP, "Shipping, fisheries"]]
reps:
  - {code: JDS, name: Janet D. Sorensen, title: Senior Account Manager, phone: "2075550110",
     company: Harbourside Office Supply, address: [14 Commercial Street, "Portland, ME 04101", ""],
     dial: {mode: TONE, access: "8005550199", card: "40112233", suffix: "#", prefix_1: "9", prefix_2: "81"}}
countries:
  - {code: US, name: United States, template: ["[32] [33] [34] [35]", "[37]", "[22]", "[23]", "[24]", "[25]", "[26], [27] [28]", ""]}
contacts:
  - number: "42"
    prefix: Mr.
    first: John
    middle: Q
    last: Smith
    title: Purchasing Manager
    name: Acme Tool Co
    street: [Unit 4, 12 Dock Road]
    city: Boston
    state: MA
    zip: "02110"
    phone: "6175550100"
    fax: "6175550199"
    dial_type: "3"
    owner: "JDS "
    fields: {Industry: SHP, Visits: "-12", Budget: "1234567.5", Sales: "2150000", Discount: "7.5",
             Since: "19910105", Mobile: "2075550301", Best Time: "0930", Priority: "2", Newsletter: Y,
             Overseas: "+44 171 946 0321"}
printers:
  - code: PLAIN
    description: "Marked strings"
    strings: {0: "<FF>", 1: "<CR>\n", 2: "<M>", 5: "<F1>", 6: "<F2>", 9: "<B1>", 13: "<U>", 14: "<u>", 15: "<B>", 16: "<b>", 23: "<R>"}
page_forms:
  - {code: LETTER, description: "Letterhead", lines_per_page: 14, single_sheets: Y}
  - {code: SHORT, description: "Four lines", lines_per_page: 4, single_sheets: Y}
letters:
  - code: TWOPG
    title: Two pages
    form: LETTER
    margins: [5, 30]
    address_title: Y
    pages:
      - lines:
          - "[1]"
          - "[4]"
          - "[5]"
          - "[66?]Remarks line suppressed"
          - ""
          - "Dear [33]:"
          - "This letter is about your [ul]order[ul] which wraps onto the next lines nicely."
          - "[JP ON]Justified text follows here and it runs over the margin so it wraps."
          - ""
          - "[end]"
          - "This line is not printed."
      - lines: ["Page [2] of the letter", "[end]"]
messages:
  0: "Press a key:"
  40: "End of report"
  44: "No printer %s"
  152: "The form record is missing"
  153: "Next sheet"
  159: "Field %d (%s) is not coded"
  161: "Esc stops printing"
  174: "%s is not a control word"
  175: "Line ends inside a reference"
  176: "A [ inside a reference"
  177: "A page is missing"
)yaml";

constexpr int kIndustry = 57, kVisits = 58, kBudget = 59, kSales = 60, kDiscount = 61, kSince = 62, kMobile = 63,
              kBestTime = 64, kPriority = 65, kRemarks = 66, kNewsletter = 67, kOverseas = 68;

// Thursday 29 September 1994, the letters' "today".
inline CalendarDate fixed_today() { return {1994, 9, 29}; }

// The messages the letter module showed, and the keys that answer them
// (Enter once the list is used up).
struct ShownMessage {
    int number;
    std::string text;
};
inline std::vector<ShownMessage>& shown_messages() {
    static std::vector<ShownMessage> shown;
    return shown;
}
inline std::vector<uint16_t>& message_answers() {
    static std::vector<uint16_t> answers;
    return answers;
}
inline uint16_t record_letter_message(int number, MessageArgs args) {
    shown_messages().push_back(
        {number, number == kLetterNote ? std::string(args[0].text()) : std::string(message_text(number, args))});
    if (message_answers().empty()) return 13;
    const uint16_t key = message_answers().front();
    message_answers().erase(message_answers().begin());
    return key;
}
constexpr uint16_t kEscKey = 27;

class LetterOffice : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(description(), "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::current_path("db");
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
        reset_text_screen();
        reset_run_settings();
        init_file_table();
        forget_country_format();
        set_today_source(fixed_today);
        RunSettings& rs = run_settings();
        std::strcpy(rs.data_dir, "OFFICE");
        std::strcpy(rs.activity_dir, "OFFICE");
        std::strcpy(rs.definitions_dir, "OFFICE");
        std::memcpy(rs.user_code, "ANN ", 4);
        ASSERT_EQ(load_field_dictionary(dictionary_, "DDB.SYS"), 0);
        int contacts = 0;
        ASSERT_EQ(open_file(&contacts, "OFFICE\\P1.DAT", kModeReadOnly), 0);
        start_read(contacts, 0, "");
        ASSERT_EQ(read_forward(contacts, 0, &contact_, sizeof contact_), 0);
        close_file(contacts);
        shown_messages().clear();
        message_answers().clear();
        set_letter_message_show(record_letter_message);
    }
    void TearDown() override {
        set_letter_message_show(nullptr);
        set_today_source(nullptr);
        close_all_files();
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
    }
    virtual std::string description() const { return kLetterOffice; }

    // Runs f with the key script and checks that every key was used.
    template <typename F>
    void with_keys(const char* script, F f) {
        ASSERT_TRUE(keyboard_use_script(script));
        f();
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
    }

    TempDir tmp_;
    FieldDictionary dictionary_{};
    ContactRecord contact_{};
};
