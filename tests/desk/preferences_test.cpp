// The preferences: the work text the settings give, what F10 stores from
// it (its edge cases as a table), the two colour schemes and Esc on the
// demo's form KVPM21, and the values written back into the comm file byte
// for byte with nothing else of the block changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desk/comm_file.h"
#include "desk/desk_settings.h"
#include "desk/options/preferences.h"
#include "lib/forms/form_layout.h"
#include "lib/keyboard/keyboard_input.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/typed_keys.h"

namespace {

TEST(PreferenceText, IsBuiltFromTheSettingsInForce) {
    RunSettings run;
    DeskSettings desk;
    run.frame_colour = 11;
    run.prompt_colour = 14;
    run.data_colour = 7;
    run.error_colour = 12;
    run.background_colour = 1;
    run.follow_up_rule = 4;
    struct Case {
        int16_t formal, modem, letters, port;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 1, 1, "1114 712 1FY24Y"},
        {0, 0, 0, 0, "1114 712 1IN14N"},
        {2, 2, 2, -1, "1114 712 1IN14N"},   // only 1 means yes; no port known shows COM1
    };
    for (const Case& c : cases) {
        desk.option_words[kOptionFormal] = c.formal;
        desk.option_words[kOptionModemPresent] = c.modem;
        desk.option_words[kOptionLetters] = c.letters;
        desk.modem_port = c.port;
        EXPECT_STREQ(preference_text(run, desk).text, c.text);
    }
}

TEST(PreferenceText, F10StoresOptionsColoursAndTheClearAttribute) {
    struct Case {
        const char* text;
        int16_t frame, background, clear;
        int16_t formal, modem, port, rule, letters;
    };
    const Case cases[] = {
        {"1411151301FY25Y", 14, 1, 16, 1, 1, 1, 5, 1},
        {"0000000007IN10N", 0, 7, 112, 0, 0, 0, 0, 0},
        // Only 'F' is formal; a lower-case 'n' counts as yes; only 'N' is no.
        {" 7 7 7 7 0fnnnn", 7, 0, 0, 0, 1, 61, 62, 1},
        // A pair that is not a number is 0; a leading number is read as far as it goes.
        {"x53x 7 7 4F1?9y", 0, 4, 64, 1, 1, 14, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunSettings run;
        DeskSettings desk;
        PreferenceText t{};
        std::memcpy(t.text, c.text, kPreferenceChars);
        EXPECT_EQ(store_preferences(t, run, desk), c.clear);
        EXPECT_EQ(run.frame_colour, c.frame);
        EXPECT_EQ(run.background_colour, c.background);
        EXPECT_EQ(run.clear_attribute, c.clear);
        EXPECT_EQ(desk.option_words[kOptionFormal], c.formal);
        EXPECT_EQ(run.formal_salutations, c.formal == 1);
        EXPECT_EQ(desk.option_words[kOptionModemPresent], c.modem);
        EXPECT_EQ(desk.modem_port, c.port);
        EXPECT_EQ(run.follow_up_rule, c.rule);
        EXPECT_EQ(desk.option_words[kOptionLetters], c.letters);
    }
    RunSettings run;
    DeskSettings desk;
    PreferenceText t{};
    std::memcpy(t.text, "x53x 7 7 4F1?9y", kPreferenceChars);
    store_preferences(t, run, desk);
    EXPECT_EQ(run.prompt_colour, 3);
    EXPECT_EQ(run.data_colour, 7);
}

std::string demo_forms() {
    return read_file(std::string(PELLMARK_SOURCE_DIR) + "/tools/sampledb/demo/83-desk-options.yaml");
}

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
messages:
  0: "Press a key:"
)yaml";


template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

class Preferences : public ScreenFixture {
protected:
    void SetUp() override {
        build((std::string(kFixture) + "---\n" + demo_forms()).c_str());
        run_settings().form_block = block_.data();
        ASSERT_TRUE(keyboard_use_script(""));
        clock_ = std::make_unique<TestClock>();
        clear_macro_table();
        reset_desk_settings();
    }
    void TearDown() override {
        cancel_macro_playback();
        clock_.reset();
        ScreenFixture::TearDown();
    }
    // The keys the user will type, one each time the program asks.
    void user_types(const std::vector<uint16_t>& keys) { typed_keys_.type(keys); }
    // A comm block as the menu program writes it (no company file, so no
    // key set-up is read).
    CommBlock menu_block() const {
        CommBlock b{};
        put(b.menu_head, "MENU HEAD");
        put(b.database_name, "T");
        put(b.company_name, "Test Office");
        b.company_file = 'N';
        std::memcpy(b.task_list_key, "DESKDAY", 7);
        std::memcpy(b.user_code, "ANN ", 4);
        std::memcpy(b.printer_form, "******", 6);
        b.option_words[kOptionDosCommands] = 1;
        b.option_words[kOptionModemPresent] = 0;
        b.modem_port = -1;
        b.follow_up_rule = 2;
        const int16_t colours[] = {7, 7, 15, 4, 0};
        std::memcpy(b.colours, colours, sizeof colours);
        b.clear_attribute = 0;
        b.access_level = 96;
        return b;
    }
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockBytes, 0);
    TypedKeys typed_keys_;
    std::unique_ptr<TestClock> clock_;
};

TEST_F(Preferences, F3ThenEscLeavesEveryColourAndF4ThenF10StoresTheBlueScheme) {
    RunSettings& run = run_settings();
    run.frame_colour = 11;
    run.prompt_colour = 14;
    run.data_colour = 15;
    run.error_colour = 12;
    run.background_colour = 1;
    run.clear_attribute = 16;
    user_types({keys::kF3, keys::kEsc});
    EXPECT_EQ(edit_preferences(), keys::kEsc);
    EXPECT_EQ(run.frame_colour, 11);
    EXPECT_EQ(run.background_colour, 1);
    EXPECT_EQ(run.clear_attribute, 16);

    user_types({keys::kF3, keys::kF10});
    EXPECT_EQ(edit_preferences(), 112);
    EXPECT_EQ(run.frame_colour, 0);
    EXPECT_EQ(run.background_colour, 7);

    user_types({keys::kF4, keys::kF10});
    EXPECT_EQ(edit_preferences(), 16);
    EXPECT_EQ(run.frame_colour, 14);
    EXPECT_EQ(run.prompt_colour, 11);
    EXPECT_EQ(run.data_colour, 15);
    EXPECT_EQ(run.error_colour, 13);
    EXPECT_EQ(run.background_colour, 1);
    EXPECT_FALSE(macro_playback().playing);
}

TEST_F(Preferences, TheChoicesReachTheCommFileByteForByte) {
    const std::string path = tmp_.file("ANN.CMM");
    const CommBlock before = menu_block();
    write_file(path, std::string(reinterpret_cast<const char*>(&before), sizeof before));
    ASSERT_EQ(read_comm_file(path.c_str()), 0);
    run_settings().form_block = block_.data();

    // F4, then down the fields: salutations F, modem Y, port 2, rule 5,
    // letters Y (a one-character field moves on once typed).
    std::vector<uint16_t> keys = {keys::kF4};
    for (int i = 0; i < 5; ++i) keys.push_back(keys::kEnter);
    for (uint16_t k : {'F', 'Y', '2', '5', 'Y'}) keys.push_back(k);
    keys.push_back(keys::kF10);
    user_types(keys);
    EXPECT_EQ(edit_preferences(), 16);
    EXPECT_FALSE(macro_playback().playing);
    EXPECT_TRUE(run_settings().formal_salutations);
    ASSERT_EQ(write_back_comm_file(), 0);

    CommBlock expected = before;
    const int16_t colours[] = {14, 11, 15, 13, 1};
    std::memcpy(expected.colours, colours, sizeof colours);
    expected.clear_attribute = 16;   // the next start clears in the new background
    expected.option_words[kOptionFormal] = 1;
    expected.option_words[kOptionModemPresent] = 1;
    expected.option_words[kOptionLetters] = 1;
    expected.modem_port = 1;
    expected.follow_up_rule = 5;
    const std::string after = read_file(path);
    const std::string wanted(reinterpret_cast<const char*>(&expected), sizeof expected);
    ASSERT_EQ(after.size(), wanted.size());
    EXPECT_EQ(std::mismatch(after.begin(), after.end(), wanted.begin()).first - after.begin(),
              static_cast<long>(after.size()))
        << "the first byte that differs";
}

}  // namespace
