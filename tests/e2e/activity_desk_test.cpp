// The desk's activity screens end to end, on the demo with a few contacts
// of the test's own: activity_desk opens them as the contact and company
// screens do, with key scripts, "today" 2 November 1994, and the records,
// screens and files they leave are checked.
//
// Typing a code fills its three places, and a full field moves on by
// itself; so "CAL" leaves the activity code for the amount.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desk/comm_block.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
contacts:
  - number: "900"
    company: "1"
    use_company_address: Y
    first: Paula
    last: Reyes
    owner: "ANN "
    activities:
      - {date: "19941020", code: CAL, rep: ANN, follow_up: ["19941101", CAL], notes: ["Left a message."]}
      - {date: "19941025", code: QUO, rep: ANN, amount: 980.00, follow_up: ["19941109", VIS],
         notes: ["Quoted the desk chairs.", "", "", "", "Wants them by spring."]}
      - {date: "19941028", code: MTG, rep: ANN, follow_up: ["19941030", LTR], completed: ["19941031", ANN]}
  - {number: "901", company: "1", use_company_address: Y, first: Ted, last: Kowal, owner: "ANN "}
  - {number: "902", company: "1", use_company_address: Y, first: Zoe, last: Zed, owner: "ANN ",
     activities: [{date: "19941020", code: ZZZ, rep: ANN}]}
  - {number: "903", company: "1", use_company_address: Y, first: Bo, last: Boyd, owner: "BOB ",
     activities: [{date: "19941015", code: PRI, rep: BOB}, {date: "19941020", code: CAL, rep: BOB, amount: 12.5}]}
codes:
  "2": [[ANN, Ann Marsh], [BOB, Bob Ellery]]
printer_choices:
  - user: ANN
    kinds:
      3: {destination: F, printer: DOTMAT, file: "ACTIVITY.TXT"}
records:
  # An activity code whose record is longer than any code record: reading
  # it is a file error.
  - file: P3.DAT
    length: 400
    fields:
      - {at: 2, text: "0ZZZ", width: 4}
)";

// The message box of a contact without activities wants a key first.
const std::string kNothingListed = "\"x\" ";

struct Stored {
    std::string key;        // date, sequence
    std::string code;
    double amount = 0;
    std::string follow_up;  // date and code
    std::string completed;  // on and by
    std::vector<std::string> notes;
};

class ActivityDesk : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    void TearDown() override { close_all_files(); }

    // ANN's comm file, changed by `change` first when given.
    template <typename Change>
    std::string comm_file(Change change) {
        std::string bytes = read_file("db/ANN.CMM");
        CommBlock b{};
        std::memcpy(&b, bytes.data(), sizeof b);
        change(b);
        write_file("db/TEST.CMM", std::string(reinterpret_cast<const char*>(&b), sizeof b));
        return "TEST.CMM";
    }
    RunResult desk(const std::vector<std::string>& args, const std::string& keys, const std::string& comm = "ANN.CMM") {
        RunRequest r;
        r.program = "activity_desk";
        r.args = {comm};
        r.args.insert(r.args.end(), args.begin(), args.end());
        r.directory = tmp_.file("db");
        r.keys = keys;
        r.faketime = "1994-11-02 10:00:00";
        return run_program(r);
    }
    RunResult contact_screen(const char* number, const std::string& keys, const std::string& comm = "ANN.CMM") {
        return desk({"contact", number}, keys, comm);
    }

    std::vector<Stored> activities(const char* number) {
        std::vector<Stored> out;
        for (const ActivityRecord& a : read_stored_activities("db\\DEMO", number)) {
            Stored s;
            s.key = std::string(a.activity_date, 8) + "/" + std::to_string(a.sequence);
            s.code = std::string(a.activity_code, 3);
            std::memcpy(&s.amount, &a.amount, sizeof s.amount);
            s.follow_up = std::string(field_text(a.follow_up_date, 11));
            s.completed = std::string(field_text(a.completed_on, 11));
            for (int n = 0; n < kNoteLines; ++n)
                if (!note_line(a, n).empty()) s.notes.push_back(std::to_string(n) + ":" + std::string(note_line(a, n)));
            out.push_back(s);
        }
        return out;
    }
    std::vector<std::string> keys_of(const char* number) {
        std::vector<std::string> out;
        for (const Stored& s : activities(number)) out.push_back(s.key + " " + s.code);
        return out;
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        const int p1 = open_stored_file("db\\DEMO\\P1.DAT");
        EXPECT_EQ(read_contact(p1, stored_record_number(number), c), 0);
        close_all_files();
        return c;
    }
    static std::string summary(const ContactRecord& c) {
        std::string s(c.first_activity_date, 30);
        for (char& ch : s)
            if (ch == '\0') ch = '.';
        return s;
    }
    static bool shown(const RunResult& r, const std::string& text) {
        for (const ScreenDump& s : r.screens)
            if (s.contains(text)) return true;
        return false;
    }

    TempDir tmp_;
};

TEST_F(ActivityDesk, ANewCallIsStoredAndMovesTheContactsSummary) {
    const RunResult r = contact_screen(
        "901", kNothingListed + "F5 \"CAL\" \"1250\" Enter \"11101994\" \"CAL\" Enter Down "
                                "\"Talked about the spring order.\" F10 F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.out.find("key=0x4400 flag=0"), std::string::npos) << r.out;
    const std::vector<Stored> stored = activities("901");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].key, "19941102/0");
    EXPECT_EQ(stored[0].code, "CAL");
    EXPECT_EQ(stored[0].amount, 1250.0);
    EXPECT_EQ(stored[0].follow_up, "19941110CAL");
    EXPECT_EQ(stored[0].notes, std::vector<std::string>{"0:Talked about the spring order."});
    // First and last activity, and the next follow-up by the demo's rule 4
    // (the earliest open one), kept in the contact the caller stores.
    EXPECT_EQ(summary(contact("901")), "1994110219941102CAL19941110CAL");
}

TEST_F(ActivityDesk, ADateTypedOnTheEmptyFormStartsAnActivityWhoseDateIsTheFirst) {
    // A call planned for December: the contact's first activity is that
    // date, not today's.
    const RunResult r = contact_screen("901", kNothingListed + "\"12011994\" \"CAL\" F10 F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(keys_of("901"), std::vector<std::string>{"19941201/0 CAL"});
    EXPECT_EQ(summary(contact("901")).substr(0, 19), "1994120119941201CAL");
}

TEST_F(ActivityDesk, CopiesNewOnesUnderTheShownDateCompletionAndDelete) {
    // Choose the quotation of 25 October in the listing, copy it to 9
    // November; start a new one under 9 November (the next sequence);
    // complete the call of 20 October with Alt-F2; delete the meeting.
    const std::string copy = "Tab Enter F6 \"11091994\" Enter F10 ";
    const std::string again = "F7 \"x\" Enter Enter F5 \"MTG\" F10 ";
    const std::string complete = "F7 \"a\" Enter Enter Alt-F2 ";
    const std::string remove = "F7 \"a\" Enter Tab Tab Enter F2 \"y\" ";
    const RunResult r = contact_screen("900", copy + again + complete + remove + "F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::vector<Stored> stored = activities("900");
    ASSERT_EQ(stored.size(), 4u) << r.describe();
    EXPECT_EQ(stored[0].key + " " + stored[0].code + " " + stored[0].completed, "19941020/0 CAL 19941102ANN");
    EXPECT_EQ(stored[1].key + " " + stored[1].code, "19941025/0 QUO");
    // The copy carries every field and note of the quotation.
    EXPECT_EQ(stored[2].key + " " + stored[2].code, "19941109/0 QUO");
    EXPECT_EQ(stored[2].amount, 980.0);
    EXPECT_EQ(stored[2].follow_up, "19941109VIS");
    EXPECT_EQ(stored[2].notes, stored[1].notes);
    EXPECT_EQ(stored[3].key + " " + stored[3].code, "19941109/1 MTG");
    // The meeting of 28 October was deleted; the pass on leaving found the
    // last activity again and the earliest open follow-up (rule 4).
    EXPECT_EQ(summary(contact("900")), "1994102019941109MTG19941109VIS");
}

TEST_F(ActivityDesk, EscAfterADeleteRecomputesTheFirstAndLastActivityButKeepsTheNextFollowUp) {
    // The call of 20 October held the first activity and the open
    // follow-up that rule 4 chose; after it is deleted, Esc leaves the
    // follow-up as it was and finds the first activity again.
    EXPECT_EQ(summary(contact("900")), "1994102019941028MTG19941101CAL");
    const RunResult r = contact_screen("900", "Esc \"10201994\" Enter F2 \"y\" Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(keys_of("900"), (std::vector<std::string>{"19941025/0 QUO", "19941028/0 MTG"}));
    EXPECT_EQ(summary(contact("900")), "1994102519941028MTG19941101CAL");
}

TEST_F(ActivityDesk, AltF2WithoutAFollowUpSavesTheActivityAsItIsAndEmptiesTheForm) {
    // The one F10 after Alt-F2 leaves: the form was empty again.
    const RunResult r = contact_screen("901", kNothingListed + "F5 \"CAL\" Alt-F2 F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.out.find("key=0x4400"), std::string::npos) << r.describe();
    const std::vector<Stored> stored = activities("901");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].code + "/" + stored[0].follow_up + "/" + stored[0].completed, "CAL//");
}

TEST_F(ActivityDesk, PagingFromTheEmptyFormAndAbandoningChanges) {
    // PgDn: the newest; PgDn again: the next older; PgUp back; an amount
    // typed and abandoned with Esc and Y stays unstored.
    const RunResult r = contact_screen("900", "Esc PgDn PgDn PgUp Enter \"5\" Esc \"Y\" F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    std::vector<std::string> dates;
    for (const ScreenDump& s : r.screens)
        if (s.trimmed(7).find("Activity:") != std::string::npos && s.cells(7, 16, 10) != "MM/DD/YYYY")
            dates.push_back(s.cells(7, 16, 10));
    EXPECT_NE(std::find(dates.begin(), dates.end(), "10/28/1994"), dates.end());
    EXPECT_NE(std::find(dates.begin(), dates.end(), "10/25/1994"), dates.end());
    EXPECT_EQ(activities("900")[0].amount, 0.0);
}

TEST_F(ActivityDesk, TheNotesWrapAsTheyAreTypedAndAParagraphIsFormatted) {
    const std::string to_notes = kNothingListed + "F5 \"CAL\" Enter Enter Enter Enter Down ";
    const std::string wrapped =
        "\"The customer asked for a quotation on forty cases of copier paper and two spare toner cartridges.\" ";
    const std::string paragraph =
        "Enter Enter \"  one two\" Enter \"  three four.\" Enter \"  Five six and seven\" Up F6 ";
    const RunResult r = contact_screen("901", to_notes + wrapped + paragraph + "F10 F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::vector<Stored> stored = activities("901");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].notes,
              (std::vector<std::string>{
                  "0:The customer asked for a quotation on forty cases of copier paper and two",
                  "1:spare toner cartridges.",
                  // After a blank line: the paragraph keeps its indentation and a
                  // period before a capital gets two blanks.
                  "3:  one two three four.  Five six and seven"}));
}

TEST_F(ActivityDesk, TheThreeListingsAndTheirQuestions) {
    struct Case {
        const char* name;
        std::string keys;
        const char* title;
        std::vector<std::string> rows;   // from row 7
    };
    const Case cases[] = {
        {"long form, newest first", "", " Activity Listing - Long Form ",
         {"│      Activity: 10/28/1994 Code: MTG Meeting            Amount:          0.00 │"}},
        {"short form, ascending", "Esc Alt-F7 \"a\" Enter ", " Activity Listing - Short Form ",
         {"│      Activity: 10/20/1994 Code: CAL Phone call         Amount:          0.00 │",
          "│  Follow-up On: 11/01/1994 Code: CAL Call back          Rep: ANN Ann Marsh    │",
          "│  Completed On:   /  /                         Completed By:                  │",
          "│──────────────────────────────────────────────────────────────────────────────│"}},
        {"follow-ups to be completed", "Esc Ctrl-F7 \"x\" Enter ", " Follow-Ups to be completed ",
         {"│      Activity: 10/25/1994 Code: QUO Quotation          Amount:        980.00 │"}},
        {"a code filter", "Esc F7 \"x\" \"C\" Enter ", " Activity Listing - Long Form ",
         {"│      Activity: 10/20/1994 Code: CAL Phone call         Amount:          0.00 │",
          "│  Follow-up On: 11/01/1994 Code: CAL Call back          Rep: ANN Ann Marsh    │",
          "│  Completed On:   /  /                         Completed By:                  │",
          "│Left a message.                                                               │",
          "│── End of Activity Listing ───────────────────────────────────────────────────│"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = contact_screen("900", c.keys + "Esc F10");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        const ScreenDump* listing = nullptr;
        for (const ScreenDump& s : r.screens)
            if (s.row(6).find(c.title) != std::string::npos) listing = &s;
        ASSERT_NE(listing, nullptr) << r.describe();
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(listing->row(7 + static_cast<int>(i)), c.rows[i]);
    }
    // N in the long form: the open follow-ups, then message 491.
    const RunResult n = contact_screen("900", "\"N\" \"N\" \"N\" \"x\" Esc F10");
    ASSERT_EQ(n.exit_code, 0) << n.describe();
    EXPECT_TRUE(shown(n, "There is no further open follow-up")) << n.describe();
}

TEST_F(ActivityDesk, TheListingCompletesAndDeletesAndTellsTheScreen) {
    // C on the quotation; D on the call, Y; then Esc to the form and F10.
    const RunResult r = contact_screen("900", "\"N\" \"C\" Tab \"D\" \"y\" Esc F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::vector<Stored> stored = activities("900");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].key + " " + stored[0].completed, "19941025/0 19941102ANN");
    EXPECT_EQ(stored[1].key, "19941028/0");
    // The call was the first activity; no open follow-up is left, and rule
    // 4 then stores blanks.
    EXPECT_EQ(summary(contact("900")), "1994102519941028MTG           ");
}

TEST_F(ActivityDesk, TheWorkFileIsPrivateCountsUpAndGoesEvenOnAFileError) {
    const std::string comm = comm_file([](CommBlock& b) { std::memcpy(b.work_file_name, "KVII0001", 8); });
    write_file("db/KVPM0001", "an older listing's");
    RunResult r = contact_screen("900", "Esc F10", comm);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(read_file("db/KVPM0001"), "an older listing's");
    EXPECT_FALSE(std::filesystem::exists("db/KVPM0002"));

    // A code record that cannot be read ends the program in the file-error
    // report while the listing writes its lines: the work file goes too.
    r = contact_screen("902", "Esc", comm);
    EXPECT_TRUE(shown(r, "File Error: 22 on file: DEMO\\P3.DAT on operation: read")) << r.describe();
    EXPECT_FALSE(std::filesystem::exists("db/KVPM0002"));
}

TEST_F(ActivityDesk, ThePrintOutGoesToTheChosenFileByteForByte) {
    // P on the quotation; the printer set-up shows ANN's choice for
    // activities (a file, the dot-matrix printer's strings); F9 takes it.
    const RunResult r = contact_screen("900", "Tab \"P\" F9 Esc F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string fixture = read_file(std::string(PELLMARK_SOURCE_DIR) + "/tests/e2e/fixtures/activity_printout.txt");
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(read_file("db/ACTIVITY.TXT"), fixture);
}

TEST_F(ActivityDesk, APrintOutLongerThanAPageRepeatsItsHeader) {
    // Two blank note lines, then 56 of text: the blank ones print nothing;
    // a page takes the header and 54 note lines, the next page starts with
    // the header again.
    {
        close_all_files();
        init_file_table();
        int p4 = 0;
        ASSERT_EQ(open_file(&p4, "db\\DEMO\\P4.DAT", kModeNormal), 0);
        ActivityRecord a;
        std::memset(&a, ' ', sizeof a);
        put_text(a.record_number, stored_record_number("901").c_str());
        put_text(a.activity_date, "19941101");
        a.sequence = 0;
        put_text(a.activity_code, "CAL");
        put_text(a.account_rep, "ANN");
        put_text(a.company_number, stored_record_number("1").c_str());
        a.amount = 0.0;
        std::vector<std::string> text(58);
        std::vector<std::string_view> lines;
        for (size_t n = 0; n < text.size(); ++n) {
            if (n >= 2) text[n] = "note " + std::to_string(n);
            lines.push_back(text[n]);
        }
        pack_note_lines(a, lines.data(), lines.size());
        ASSERT_EQ(write_activity(p4, a), 0);
        close_all_files();
    }
    const RunResult r = contact_screen("901", "\"P\" F9 Esc F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    std::vector<std::string> printed;
    const std::string out = read_file("db/ACTIVITY.TXT");
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find("\r\n", at);
        if (end == std::string::npos) break;
        printed.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    std::vector<size_t> headers;
    for (size_t i = 0; i < printed.size(); ++i)
        if (printed[i].find("Company: ") != std::string::npos) headers.push_back(i);
    ASSERT_EQ(headers.size(), 2u) << out;
    EXPECT_EQ(printed.at(headers[0] + 6), "note 2");
    EXPECT_EQ(headers[1] - headers[0], 6u + 54u);
    EXPECT_EQ(printed.at(headers[1] - 1), "note 55");
    EXPECT_EQ(printed.at(headers[1] + 6), "note 56");
    EXPECT_EQ(printed.at(headers[1] + 7), "note 57");
}

TEST_F(ActivityDesk, ACodeThatIsNotInItsTableKeepsTheCursorOnIt) {
    struct Case {
        const char* name;
        std::string keys;     // from the activity code on; the bad code is then put right
        int row;
        int column;
        const char* stored;   // follow-up and completion as stored, trailing blanks dropped
    };
    const Case cases[] = {
        {"follow-up code", "\"CAL\" Enter \"11101994\" \"ZZZ\" \"VIS\" ", 8, 35, "19941110VIS"},
        {"completed by", "\"CAL\" Enter \"11101994\" \"CAL\" Enter \"11021994\" \"ZZZ\" \"ANN\" ", 9, 69,
         "19941110CAL19941102ANN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = contact_screen("901", kNothingListed + "F5 " + c.keys + "F10 F10");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        bool said = false;
        for (const ScreenDump& s : r.screens) said = said || s.cells(c.row, c.column, 9) == "Not Found";
        EXPECT_TRUE(said) << r.describe();
        // Each case adds today's next activity.
        const std::vector<Stored> stored = activities("901");
        ASSERT_EQ(stored.size(), static_cast<size_t>(&c - cases + 1)) << r.describe();
        EXPECT_EQ(stored.back().follow_up + stored.back().completed, c.stored);
    }
}

TEST_F(ActivityDesk, PgDnAtTheEndOfTheListingShowsItsLastLinesThenTheLastLine) {
    // Paula Reyes's long form has 15 lines: PgDn shows lines 2 to 15 with
    // the cursor on row 7 (the meeting's follow-up); PgDn again puts the
    // cursor on the end line, which chooses the last activity listed.
    struct Case {
        const char* keys;
        const char* chosen;
    };
    for (const Case& c : {Case{"PgDn Enter", "10/28/1994"}, Case{"PgDn PgDn Enter", "10/20/1994"}}) {
        SCOPED_TRACE(c.keys);
        const RunResult r = contact_screen("900", std::string(c.keys) + " F10 F10");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        const ScreenDump* last_listing = nullptr;
        std::string chosen;
        for (const ScreenDump& s : r.screens) {
            if (s.row(6).find("Long Form") != std::string::npos) last_listing = &s;
            else if (s.trimmed(7).find("Activity:") != std::string::npos && chosen.empty()) chosen = s.cells(7, 16, 10);
        }
        ASSERT_NE(last_listing, nullptr) << r.describe();
        EXPECT_NE(last_listing->row(20).find("End of Activity Listing"), std::string::npos) << last_listing->text();
        EXPECT_NE(last_listing->row(7).find("Follow-up On: 10/30/1994"), std::string::npos) << last_listing->text();
        EXPECT_EQ(chosen, c.chosen) << r.describe();
    }
}

TEST_F(ActivityDesk, DeletesAndEditsThatTheUsersLevelRefuses) {
    struct Case {
        const char* name;
        int16_t level;
        const char* number;
        std::string keys;
        const char* message;
    };
    const Case cases[] = {
        // Level 8 may change every record but delete none, on the screen and in the listing.
        {"delete on the screen at level 8", 8, "900", "Enter F2 \"x\" F10 F10", "Your access level does not allow deleting"},
        {"delete in the listing at level 28", 28, "900", "\"D\" \"x\" Esc F10", "Your access level does not allow deleting"},
        // Level 4 changes only the user's own records; BOB's contact is shown, not changed.
        {"an edit without change rights", 4, "903", "Enter \"QUO\" F10 \"x\" F10", "You are not allowed to change this record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Stored> before = activities(c.number);
        const std::string comm = comm_file([&](CommBlock& b) {
            b.access_level = c.level;
            b.option_words[kOptionRecordSecurity] = 1;
        });
        const RunResult r = contact_screen(c.number, c.keys, comm);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        bool said = false;
        for (const ScreenDump& s : r.screens) said = said || s.row(22).find(c.message) != std::string::npos;
        EXPECT_TRUE(said) << r.describe();
        const std::vector<Stored> after = activities(c.number);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].key + after[i].code, before[i].key + before[i].code);
    }
}

TEST_F(ActivityDesk, APrivateActivityIsListedOnlyForAUserWhoMayChangeTheContact) {
    struct Case {
        const char* name;
        int16_t level;
        bool listed;
    };
    // Level 4 changes only the user's own records; Bo Boyd is BOB's.
    for (const Case& c : {Case{"every record", 16, true}, Case{"own records only", 4, false}}) {
        SCOPED_TRACE(c.name);
        const std::string comm = comm_file([&](CommBlock& b) {
            b.access_level = c.level;
            b.option_words[kOptionRecordSecurity] = 1;
        });
        const RunResult r = contact_screen("903", "Esc F10", comm);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_TRUE(shown(r, "Code: CAL")) << r.describe();
        EXPECT_EQ(shown(r, "Code: PRI"), c.listed) << r.describe();
    }
}

TEST_F(ActivityDesk, AnActivityHeldAtAnotherStationIsReportedNotOverwritten) {
    const std::string comm = comm_file([](CommBlock& b) { b.multi_user = 2; });
    const std::string key = std::string("       90019941025") + '\0';
    SecondStation station(tmp_.file("db"), "DEMO\\P4.DAT", key.c_str());
    ASSERT_TRUE(station.holding());
    // The quotation, its code changed, saved with F10: refused and kept on
    // the screen; Esc and Y let it go.
    const RunResult r = contact_screen("900", "Tab Enter \"CAL\" F10 \"x\" Esc \"Y\" F10", comm);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, "Record 900 is in use at another station")) << r.describe();
    EXPECT_EQ(activities("900")[1].code, "QUO");
}

TEST_F(ActivityDesk, ALetterActivityOpensTheLetterViewerOnAltV) {
    // Contact 1's letter of 10 October: Alt-V in the listing and on the
    // screen show its pages from the start marker on; the window's hints
    // sit on rows 22 and 23 and the screen comes back afterwards. A call
    // is not a letter and Alt-V does nothing there.
    const RunResult r = contact_screen("1", "Tab Alt-V Esc Enter Alt-V F10 F10 PgDn Alt-V F10 F10");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    int shown_letters = 0;
    for (const ScreenDump& s : r.screens)
        if (s.row(4).find("Start of Letter INTRO1") != std::string::npos) {
            ++shown_letters;
            EXPECT_NE(s.row(5).find(" [1]"), std::string::npos) << s.text();
            EXPECT_NE(s.row(22).find("<PgUp> - Prior Screen, <PgDn> - Next Screen, or Arrow Keys to Scroll"),
                      std::string::npos);
            EXPECT_NE(s.row(23).find("<Esc> or <F10> to Continue"), std::string::npos);
        }
    EXPECT_EQ(shown_letters, 2) << r.describe();
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/DEMO/VIEW-LTR.ANN")));
}

TEST_F(ActivityDesk, TheCompanyListingOpensAContactOrANewListing) {
    // Tab Tab: the second activity line (Paula Reyes's quotation); C hands
    // her number back. F then asks again; Esc at the order leaves.
    RunResult r = desk({"company", "1"}, "Tab \"C\"");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.out.find("key=0x0043 contact=       900"), std::string::npos) << r.out;
    EXPECT_TRUE(r.screens.front().contains("  Contact Name: Paula Reyes")) << r.describe();
    r = desk({"company", "1"}, "\"F\" Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.out.find("key=0x0000"), std::string::npos) << r.out;
}

}  // namespace
