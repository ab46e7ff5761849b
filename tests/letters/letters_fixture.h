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
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/letters/letter_office.h"
#include "tests/support/message_recorder.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"


constexpr int kIndustry = 57, kVisits = 58, kBudget = 59, kSales = 60, kDiscount = 61, kSince = 62, kMobile = 63,
              kBestTime = 64, kPriority = 65, kRemarks = 66, kNewsletter = 67, kOverseas = 68;

// The messages the letter module showed, and the keys that answer them
// (Enter once the list is used up); a letter note is kept by its text.
inline std::vector<ShownMessage>& shown_messages() { return recorded_messages(); }
inline std::deque<uint16_t>& message_answers() { return queued_answers(); }
inline uint16_t record_letter_message(int number, MessageArgs args) {
    const std::string text = number == kLetterNote ? std::string(args[0].text()) : std::string(message_text(number, args));
    return record_message(number, args, text.c_str());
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
        fix_time_of_day(1994, 9, 29);   // a Thursday, the letters' "today"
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
        recorded_messages().clear();
        queued_answers().clear();
        set_letter_message_show(record_letter_message);
    }
    void TearDown() override {
        set_letter_message_show(nullptr);
        set_epoch_source(nullptr);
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
