// Dialling: the dial command of every dial type, its pieces, and whole
// calls against a stand-in modem on a pseudo-terminal, which reads what
// was sent character by character and answers as a modem would. The test
// clock moves only when the dialler sleeps, and each sleep lets the modem
// answer, so nothing depends on how fast the machine is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desk/desk_settings.h"
#include "desk/phone/dial_string.h"
#include "desk/phone/phone_dialler.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"
#include "tests/lib/forms_fixture.h"
#include "tests/support/typed_keys.h"
#include "tests/support/screen_cells.h"
#include "tests/support/stand_in_modem.h"

namespace {

RepRecord rep_with(const char* mode, const char* access, const char* card, const char* suffix, const char* prefix_1,
                   const char* prefix_2) {
    RepRecord r;
    std::memset(&r, ' ', sizeof r);
    auto put = [](char* field, size_t width, const char* text) { std::memcpy(field, text, strnlen(text, width)); };
    put(r.dial_mode, sizeof r.dial_mode, mode);
    put(r.access_number, sizeof r.access_number, access);
    put(r.card_number, sizeof r.card_number, card);
    put(r.dial_suffix, sizeof r.dial_suffix, suffix);
    put(r.dial_prefix_1, sizeof r.dial_prefix_1, prefix_1);
    put(r.dial_prefix_2, sizeof r.dial_prefix_2, prefix_2);
    return r;
}

std::string phone(const char* text) {
    std::string s(text);
    s.resize(kPhoneChars, ' ');
    return s;
}

TEST(DialString, EveryDialTypeAndKind) {
    const RepRecord tone = rep_with("", "800 555-0199", "4011 2233", "#", "9,", "8, P");
    const RepRecord no_access = rep_with("P", "   7", "55", "", "", "");   // no access code in its first 3
    struct Case {
        const RepRecord* rep;
        const char* number;
        char kind, type;
        const char* sent;
    };
    const Case cases[] = {
        // A blank dial mode is tone; 'P' numbers keep the 7 after the area code for types 1 and 2.
        {&tone, "2125551234", 'P', '1', "ATDT5551234;\r"},
        {&tone, "2125551234", 'P', '2', "ATDT15551234;\r"},
        {&tone, "2125551234", 'P', '3', "ATDT12125551234;\r"},
        // Blanks fall away from every part; dashes and the rest above 32 are sent.
        {&tone, "2125551234", 'P', '4', "ATDT1800555-0199401122332125551234#;\r"},
        {&no_access, "2125551234", 'P', '4', "ATDP7552125551234;\r"},
        // Types 5 and 6 drop the mode: the prefix carries it when the modem needs one.
        {&tone, "2125551234", 'P', '5', "ATD9,2125551234;\r"},
        {&tone, "2125551234", 'P', '6', "ATD8,P2125551234;\r"},
        {&tone, "2125551234", 'P', '7', "ATDT;\r"},
        // International numbers go out whole, as typed, for every type.
        {&tone, "+44 (1632) 960-123", 'I', '1', "ATDT+44(1632)960-123;\r"},
        {&tone, "+44 (1632) 960-123", 'I', '3', "ATDT1+44(1632)960-123;\r"},
        {&tone, "+44 (1632) 960-123", 'I', '5', "ATD9,+44(1632)960-123;\r"},
    };
    for (const Case& c : cases) {
        const DialString s = build_dial_string(*c.rep, phone(c.number).c_str(), c.kind, c.type);
        EXPECT_EQ(s.text, c.sent) << c.type << " " << c.number;
    }
    // The calling card never shows: its characters are marked secret.
    const DialString card = build_dial_string(tone, phone("2125551234").c_str(), 'P', '4');
    EXPECT_EQ(card.shown(), "ATDT1800555-0199********2125551234#;\r");
}

TEST(DialString, LongStringsGoInPiecesOf35) {
    const RepRecord rep = rep_with("P", "18005550199", "4011223344556677", "", "", "");
    const DialString whole = build_dial_string(rep, phone("2125551234").c_str(), 'P', '4');
    ASSERT_EQ(whole.text, "ATDP1180055501994011223344556677" "2125551234;\r");
    const std::vector<DialString> pieces = dial_pieces(whole);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, whole.text.substr(0, 35) + ";\r");
    // The rest is tone-dialled after the pulse part.
    EXPECT_EQ(pieces[1].text, "ATDT" + whole.text.substr(35));
    EXPECT_EQ(pieces[0].shown(), "ATDP118005550199****************212;\r");
    EXPECT_EQ(pieces[1].shown(), "ATDT5551234;\r");

    // A calling card with every field full is sent whole, however long.
    const RepRecord full = rep_with("T123456789", "11111111112222222222", "33333333334444444444", "555555555566666",
                                    "", "");
    const DialString longest = build_dial_string(full, phone("2125551234").c_str(), 'P', '4');
    const std::vector<DialString> all = dial_pieces(longest);
    ASSERT_EQ(all.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_LE(all[i].text.size(), 37u);
        std::string t = i == 0 ? all[i].text : all[i].text.substr(4);
        if (i + 1 < all.size()) t.resize(t.size() - 2);
        joined += t;
    }
    EXPECT_EQ(joined, longest.text);
    EXPECT_EQ(dial_pieces(build_dial_string(full, phone("").c_str(), 'P', '7')).size(), 1u);
}

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
reps:
  - {code: ANN, description: "Ann", dial: {mode: T, access: "8005550199", card: "40112233", suffix: "", prefix_1: "9,"}}
  - {code: OWN, description: "Owner", dial: {mode: P, access: "18005550199", card: "4011223344556677"}}
forms:
  - id: PHONES
    fields:
      - {name: Phone, row: 5, column: 10, type: P, record: 1, offset: 162, length: 20}
      - {name: Fax, row: 6, column: 10, type: P, record: 1, offset: 221, length: 20}
      - {name: Mobile, row: 7, column: 10, type: I, record: 1, offset: 300, length: 20}
messages:
  0: "Press a key:"
  103: "Dialing:"
  142: "Dial type: press 1 to 6, or Esc to cancel"
  143: "No dialing details"
  145: "No modem was found"
  148: "Pick up the handset, then press a key"
  349: "Looking for the modem on COM%d..."
  9999: "%s"
)yaml";

StandInModem* g_modem = nullptr;
std::vector<std::string> g_dial_rows;   // row 22 as each dial command reached the modem
std::vector<std::string> g_rows_22;     // row 22 each time it changed while the program slept

// Each sleep of the dialler lets the modem answer.
void modem_answers(int64_t) {
    if (g_modem) g_modem->pump();
    const std::string row = screen_text(22);
    if (g_rows_22.empty() || g_rows_22.back() != row) g_rows_22.push_back(row);
}
bool row_22_showed(const std::string& text) {
    for (const std::string& row : g_rows_22)
        if (row.find(text) != std::string::npos) return true;
    return false;
}
void look_at_dial(const std::string& line) {
    if (line.rfind("ATD", 0) == 0) g_dial_rows.push_back(screen_text(22));
}

class Dialling : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        ASSERT_TRUE(modem_.ok());
        g_modem = &modem_;
        g_dial_rows.clear();
        g_rows_22.clear();
        modem_.on_line(look_at_dial);
        ASSERT_TRUE(keyboard_use_script(""));
        clock_ = std::make_unique<TestClock>(modem_answers);
        clear_macro_table();
        setenv("PELLMARK_COM1", modem_.device().c_str(), 1);
        setenv("PELLMARK_COM2", (tmp_.path() + "/no-such-tty").c_str(), 1);
        unsetenv("EUROPHON");
        std::snprintf(run_settings().user_code, sizeof run_settings().user_code, "ANN ");
        reset_desk_settings();
        DeskSettings& desk = desk_settings();
        std::snprintf(desk.modem_setup[0], sizeof desk.modem_setup[0], "ATZ");
        std::snprintf(desk.modem_setup[1], sizeof desk.modem_setup[1], "ATE1V0");
        desk.modem_port = 0;
        ASSERT_EQ(open_file(&codes_, "P3.DAT", kModeReadOnly), 0);
        std::memset(&company_, ' ', sizeof company_);
        company_.length = kCompanyFixedLength;
        std::memcpy(company_.phone, "2125551234", 10);
        company_.dial_type = '1';
        std::memcpy(company_.owner, "OWN ", 4);
        std::memcpy(company_.fax, "2125559876", 10);
    }
    void TearDown() override {
        cancel_macro_playback();
        clock_.reset();
        g_modem = nullptr;
        unsetenv("PELLMARK_COM1");
        unsetenv("PELLMARK_COM2");
        unsetenv("EUROPHON");
        ScreenFixture::TearDown();
    }
    // The keys the user types, each one when the program has long waited for it.
    void user_types(const std::vector<uint16_t>& keys) { typed_keys_.type(keys, 600); }
    // Dials; every key the test typed has been asked for by then.
    void dial(int field = 0) {
        dial_record_phone(codes_, reinterpret_cast<const unsigned char*>(&company_), field, kCompanyOwnerOffset);
        EXPECT_FALSE(macro_playback().playing) << "a typed key was not asked for";
    }
    // The modem as a run left it that initialised it: answering in codes.
    void modem_was_set_up() {
        desk_settings().modem_ready = 1;
        modem_.set_numeric(true);
    }
    StandInModem modem_;
    int codes_ = 0;
    CompanyRecord company_;
    TypedKeys typed_keys_;
    std::unique_ptr<TestClock> clock_;
};

TEST_F(Dialling, TheFirstCallFindsTheModemThenDialsAndHangsUp) {
    user_types({keys::kEnter});   // at "Pick up the handset"
    dial();
    const std::vector<std::string> expected = {"ATZ\r", "ATE1V0\r", "AT\r", "ATDT5551234;\r", "ATH\r"};
    EXPECT_EQ(modem_.lines(), expected);
    EXPECT_EQ(modem_.received(), "ATZ\rATE1V0\rAT\rATDT5551234;\rATH\r");
    EXPECT_EQ(desk_settings().modem_ready, 1);
    EXPECT_EQ(desk_settings().modem_port, 0);
    // The echo follows the message on row 22; the rows are put back afterwards.
    ASSERT_EQ(g_dial_rows.size(), 1u);
    EXPECT_EQ(g_dial_rows[0].substr(0, 24), "  Dialing: ATDT5551234; ");
    EXPECT_EQ(screen_text(22), std::string(80, ' '));

    // The next call (and the next run, which has the flag from the comm file) dials at once.
    user_types({keys::kEnter});
    dial();
    EXPECT_EQ(modem_.lines().size(), expected.size() + 2);
    EXPECT_EQ(modem_.lines().back(), "ATH\r");
}

TEST_F(Dialling, TheCallingCardIsMaskedAndLongStringsGoInPieces) {
    modem_was_set_up();
    std::snprintf(run_settings().user_code, sizeof run_settings().user_code, "XYZ ");   // no rep: the owner's
    company_.dial_type = '4';
    user_types({keys::kEnter});
    dial();
    const std::vector<std::string> expected = {"ATDP118005550199401122334455667721" "2;\r", "ATDT5551234;\r",
                                               "ATH\r"};
    EXPECT_EQ(modem_.lines(), expected);
    ASSERT_EQ(g_dial_rows.size(), 2u);
    EXPECT_EQ(g_dial_rows[0].find("4011223344556677"), std::string::npos) << g_dial_rows[0];
    EXPECT_NE(g_dial_rows[0].find("ATDP118005550199****************212;"), std::string::npos) << g_dial_rows[0];
}

TEST_F(Dialling, NoCarrierAndKeysEndTheCallButTheModemAlwaysHangsUp) {
    modem_was_set_up();
    modem_.set_dial_result("NO CARRIER");
    dial();   // no key is asked for: there is nothing to pick up
    EXPECT_EQ(modem_.lines(), (std::vector<std::string>{"ATDT5551234;\r", "ATH\r"}));

    // Esc typed while the dialler pauses before sending: nothing dialled, the hang-up still goes.
    modem_.set_dial_result("OK");
    const uint16_t typed[] = {keys::kEsc, 'x', 'y', 0};
    start_macro_playback(typed);
    dial_record_phone(codes_, reinterpret_cast<const unsigned char*>(&company_), 0, kCompanyOwnerOffset);
    cancel_macro_playback();
    EXPECT_EQ(modem_.lines().back(), "ATH\r");
    EXPECT_EQ(modem_.received().find("ATDT5551234;\rATDT"), std::string::npos);
    EXPECT_EQ(modem_.lines().size(), 3u);
}

TEST_F(Dialling, NoModemIsToldAndNeverWaitedFor) {
    // A modem that answers in words, not codes, does not give result code 0.
    DeskSettings& desk = desk_settings();
    std::snprintf(desk.modem_setup[1], sizeof desk.modem_setup[1], "ATE1");
    user_types({keys::kEnter, keys::kEnter});   // the missing COM2, then "no modem"
    dial();
    EXPECT_EQ(modem_.lines(), (std::vector<std::string>{"ATZ\r", "ATE1\r"}));
    EXPECT_EQ(desk.modem_port, -1);
    EXPECT_EQ(desk.modem_ready, 0);

    // No device at all: the message names it; the flag stays clear.
    setenv("PELLMARK_COM1", (tmp_.path() + "/gone").c_str(), 1);
    desk.modem_port = 0;
    user_types({keys::kEnter, keys::kEnter});
    dial();
    EXPECT_EQ(desk.modem_port, -1);
    EXPECT_EQ(desk.modem_ready, 0);
    EXPECT_EQ(modem_.lines().size(), 2u);
    EXPECT_TRUE(row_22_showed("COM1 (" + tmp_.path() + "/gone): No such file or directory; COM2 ("));
    EXPECT_TRUE(row_22_showed("No modem was found"));
}

TEST_F(Dialling, TheSecondPortAndAPortThatHasGone) {
    // The comm file names COM2, ready: no search, the call goes there.
    setenv("PELLMARK_COM1", (tmp_.path() + "/gone").c_str(), 1);
    setenv("PELLMARK_COM2", modem_.device().c_str(), 1);
    DeskSettings& desk = desk_settings();
    desk.modem_port = 1;
    modem_was_set_up();
    user_types({keys::kEnter});
    dial();
    EXPECT_EQ(modem_.lines(), (std::vector<std::string>{"ATDT5551234;\r", "ATH\r"}));

    // The ready port has gone: the modem is looked for again and found on the other.
    setenv("PELLMARK_COM1", modem_.device().c_str(), 1);
    setenv("PELLMARK_COM2", (tmp_.path() + "/gone").c_str(), 1);
    user_types({keys::kEnter});
    dial();
    EXPECT_EQ(desk.modem_port, 0);
    EXPECT_EQ(desk.modem_ready, 1);
    EXPECT_EQ(modem_.lines().back(), "ATH\r");
    EXPECT_EQ(modem_.lines()[2], "ATZ\r");
}

TEST_F(Dialling, NothingIsDialledWithoutRepDetailsOrANumber) {
    modem_was_set_up();
    std::snprintf(run_settings().user_code, sizeof run_settings().user_code, "XYZ ");
    std::memcpy(company_.owner, "QQQ ", 4);
    user_types({keys::kEnter});
    dial();
    EXPECT_TRUE(modem_.lines().empty());
    EXPECT_TRUE(row_22_showed("No dialing details"));

    std::memcpy(company_.owner, "OWN ", 4);
    std::memset(company_.phone, ' ', sizeof company_.phone);
    dial();
    EXPECT_TRUE(modem_.lines().empty());

    // A dial type that is none of 1 to 7 is asked for; Esc there dials nothing.
    std::memcpy(company_.phone, "2125551234", 10);
    company_.dial_type = ' ';
    user_types({'9', keys::kEsc});
    dial();
    EXPECT_TRUE(modem_.lines().empty());
}

TEST_F(Dialling, ThePhoneFieldUnderTheCursorIsDialledWithTheTypeAsked) {
    std::vector<unsigned char> block(kFormBlockBytes);
    run_settings().form_block = block.data();
    int control = 0;
    ASSERT_EQ(open_file(&control, "CONTROL.SYS", kModeReadOnly), 0);
    ASSERT_EQ(read_form(control, "PHONES"), 0);
    modem_was_set_up();
    user_types({'3', keys::kEnter});   // the dial type, then the handset
    dial(1);                           // the fax field
    EXPECT_EQ(modem_.lines(), (std::vector<std::string>{"ATDT12125559876;\r", "ATH\r"}));

    // The main phone field is dialled by the record's own type, not asked.
    user_types({keys::kEnter});
    dial(0);
    EXPECT_EQ(modem_.lines()[2], "ATDT5551234;\r");

    // An international field is dialled as typed; EUROPHON makes the main phone international.
    std::memcpy(reinterpret_cast<char*>(&company_) + 302, "+33 1 4020 5050     ", 20);
    user_types({'1', keys::kEnter});
    dial(2);
    EXPECT_EQ(modem_.lines()[4], "ATDT+33140205050;\r");
    setenv("EUROPHON", "", 1);
    user_types({keys::kEnter});
    dial(0);
    EXPECT_EQ(modem_.lines()[6], "ATDT2125551234;\r");
}

}  // namespace
