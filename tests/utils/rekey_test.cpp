// rekey run as the menu program starts it, on the demo office with a few
// contacts of its own: the move of a contact and its activities, each
// refusal, a move killed at random moments and finished on the next start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"

namespace {

// 8801 with activities on two dates (two on the first), 8802 to be left
// alone, 8806 without activities, and an activity under 7703 whose contact
// is gone (its key is the one 8801's first activity would take there). MULTI.CMM runs rekey in multi-user mode.
constexpr char kFixture[] = R"(
contacts:
  - number: "8801"
    last: Rekeyed
    name: Harbour Test Supply
    activities:
      - {date: "19950301", code: CAL, rep: JDS, notes: ["first of the day"]}
      - {date: "19950301", code: MTG, rep: JDS, notes: ["second of the day"]}
      - {date: "19950415", code: QUO, rep: JDS, amount: 10.5, notes: ["a later day"]}
  - number: "8802"
    last: Bystander
    activities:
      - {date: "19950301", code: CAL, rep: JDS, notes: ["not moved"]}
  - number: "8806"
    last: Quiet
records:
  - file: P4.DAT
    length: 128
    fields:
      - {at: 2, text: "      7703", width: 10}
      - {at: 12, text: "19950301", width: 8}
      - {at: 20, u8: 0}
      - {at: 21, text: "ORP", width: 3}
comm_files:
  - {user: ANN, file: MULTI.CMM, multi_user: 2}
)";

class Rekey : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_demo_office(db(), {kFixture})); }
    std::string db() const { return tmp_.file("db"); }
    std::string data() const { return db() + "/DEMO"; }

    RunResult rekey(const std::string& keys, const std::string& comm = "ANN.CMM", int kill_after_ms = 0) const {
        RunRequest r;
        r.program = "rekey";
        r.args = {comm};
        r.directory = db();
        r.keys = keys;
        r.kill_after_ms = kill_after_ms;
        return run_program(r);
    }
    bool contact(const char* number, ContactRecord* c = nullptr) const {
        ContactRecord scratch;
        return read_stored_contact(data(), number, c ? c : &scratch);
    }
    std::vector<ActivityRecord> activities(const char* number) const { return read_stored_activities(data(), number); }

    TempDir tmp_;
};

std::string code_of(const ActivityRecord& a) { return std::string(a.activity_code, 3); }
std::string date_of(const ActivityRecord& a) { return std::string(a.activity_date, 8); }

// The note of a move as rekey writes it, and its path beside P1.DAT: RK
// and the old number in hex.
std::string move_note(const std::string& from, const std::string& to) {
    std::string note(128, '\0');
    note.replace(0, 4, "RKJ1");
    note.replace(4, 10, std::string(10 - from.size(), ' ') + from);
    note.replace(14, 10, std::string(10 - to.size(), ' ') + to);
    return note;
}
std::string journal_of(const std::string& data_dir, const std::string& number) {
    std::string name = data_dir + "/RK";
    char hex[3];
    for (char c : std::string(10 - number.size(), ' ') + number) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        name += hex;
    }
    return name + ".RUN";
}

TEST_F(Rekey, MovesTheContactAndItsActivitiesInsertingPastAnOrphanedActivity) {
    const RunResult r = rekey(R"("8801" Enter "7703" F9 Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "Harbour Test Supply"));
    EXPECT_FALSE(contact("8801"));
    ContactRecord moved;
    ASSERT_TRUE(contact("7703", &moved));
    EXPECT_EQ(std::string(moved.record_number, 10), "      7703");
    EXPECT_EQ(std::string(moved.last_name, 8), "Rekeyed ");
    EXPECT_TRUE(activities("8801").empty());
    const std::vector<ActivityRecord> now = activities("7703");
    ASSERT_EQ(now.size(), 4u);
    // The orphan keeps its key; the moved ones keep their dates and order,
    // the first date's two taking the next free sequences after it.
    const std::vector<std::tuple<std::string, int, std::string>> expected = {
        {"19950301", 0, "ORP"}, {"19950301", 1, "CAL"}, {"19950301", 2, "MTG"}, {"19950415", 0, "QUO"}};
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(date_of(now[i]), std::get<0>(expected[i])) << i;
        EXPECT_EQ(now[i].sequence, std::get<1>(expected[i])) << i;
        EXPECT_EQ(code_of(now[i]), std::get<2>(expected[i])) << i;
    }
    EXPECT_DOUBLE_EQ(now[3].amount, 10.5);
    ASSERT_EQ(activities("8802").size(), 1u);
    EXPECT_EQ(code_of(activities("8802")[0]), "CAL");
}

TEST_F(Rekey, AContactWithoutActivitiesMovesAlone) {
    const RunResult r = rekey(R"("8806" Enter "7707" F9 Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_FALSE(contact("8806"));
    EXPECT_TRUE(contact("7707"));
    EXPECT_TRUE(activities("7707").empty());
}

TEST_F(Rekey, EachRefusalChangesNothing) {
    struct Case {
        const char* keys;
        const char* comm;
        const char* held;   // a number a second station holds
        const char* shown;
    };
    const Case cases[] = {
        {R"("66" F9 Enter Esc)", "ANN.CMM", nullptr, "Contact         66 does not exist"},
        {R"("8801" Enter "8802" F9 Enter Esc)", "ANN.CMM", nullptr, "Contact       8802 already exists"},
        {R"("8801" Enter "8801" F9 Enter Esc)", "ANN.CMM", nullptr, "Contact       8801 already exists"},
        {R"("8801" Enter "7704" F9 Enter Esc)", "MULTI.CMM", "      8801", "Contact       8801 is in use at another station"},
        {R"("8801" Enter "7704" F9 Enter Esc)", "MULTI.CMM", "      7704", "The new number       7704 is in use"},
    };
    for (const Case& c : cases) {
        RunResult r;
        if (c.held != nullptr) {
            SecondStation other(db(), "DEMO\\P1.DAT", c.held);
            ASSERT_TRUE(other.holding());
            r = rekey(c.keys, c.comm);
        } else {
            r = rekey(c.keys, c.comm);
        }
        EXPECT_EQ(r.exit_code, 0) << c.keys << r.describe();
        EXPECT_TRUE(any_screen_shows(r, c.shown)) << c.keys << r.describe();
        EXPECT_TRUE(contact("8801")) << c.keys;
        EXPECT_FALSE(contact("7704")) << c.keys;
        EXPECT_EQ(activities("8801").size(), 3u) << c.keys;
    }
}

// The comm file is only read: a missing one is said and never made.
TEST_F(Rekey, AMissingCommFileIsToldAndNotMade) {
    const struct {
        std::vector<std::string> args;
        const char* told;
    } cases[] = {{{"NONE.CMM"}, "comm file NONE.CMM cannot be opened: it does not exist"},
                 {{}, "No comm file was named"}};
    for (const auto& c : cases) {
        RunRequest r;
        r.program = "rekey";
        r.args = c.args;
        r.directory = db();
        r.keys = "Esc";
        const RunResult run = run_program(r);
        EXPECT_EQ(run.exit_code, 10) << run.describe();
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.describe();
    }
    EXPECT_FALSE(std::filesystem::exists(db() + "/NONE.CMM"));
}

TEST_F(Rekey, BothNumbersHeldInMultiUserModeAndReleasedAfter) {
    const RunResult r = rekey(R"("8801" Enter "7704" F9 Esc)", "MULTI.CMM");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(contact("7704"));
    EXPECT_FALSE(contact("8801"));
    EXPECT_EQ(activities("7704").size(), 3u);
    // Nothing stays held: the number can be taken back at once.
    const RunResult back = rekey(R"("7704" Enter "8801" F9 Esc)", "MULTI.CMM");
    ASSERT_EQ(back.exit_code, 0) << back.describe();
    EXPECT_TRUE(contact("8801"));
    EXPECT_EQ(activities("8801").size(), 3u);
}

TEST_F(Rekey, AnActivityHeldElsewhereStopsTheMoveAndTheNextStartFinishesItOnce) {
    {
        // 8801's first activity (date 19950301, sequence 0) in use at another station.
        SecondStation other(db(), "DEMO\\P4.DAT", "      880119950301");
        ASSERT_TRUE(other.holding());
        const RunResult r = rekey(R"("8801" Enter "7704" F9 Enter Esc)", "MULTI.CMM");
        EXPECT_EQ(r.exit_code, 14) << r.describe();
        EXPECT_TRUE(any_screen_shows(r, "is not yet all under")) << r.describe();
        EXPECT_EQ(activities("8801").size(), 3u) << "the held activity stays where it is";
        EXPECT_EQ(activities("7704").size(), 1u) << "its copy is made once";
    }
    const RunResult again = rekey("Esc", "MULTI.CMM");
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_FALSE(contact("8801"));
    EXPECT_TRUE(contact("7704"));
    EXPECT_TRUE(activities("8801").empty());
    ASSERT_EQ(activities("7704").size(), 3u);
    EXPECT_EQ(code_of(activities("7704")[0]), "CAL");
}

// A run killed after the copy of a contact without activities, before
// the old one went: the next start knows the copy for its own and
// finishes the move. (The state is laid down by hand: a move, the old
// contact written back, the move's note.)
TEST_F(Rekey, AKilledMoveWhoseCopyIsMadeIsFinished) {
    ASSERT_EQ(rekey(R"("8806" Enter "7707" F9 Esc)").exit_code, 0);
    std::vector<unsigned char> bytes(sizeof(ContactRecord), 0);
    close_all_files();
    init_file_table();
    int h = 0;
    ASSERT_EQ(open_file(&h, (data() + "/P1.DAT").c_str(), kModeNormal), 0);
    ASSERT_EQ(read_record(h, "      7707", bytes.data(), sizeof(ContactRecord)), 0);
    std::memcpy(bytes.data() + 2, "      8806", 10);
    uint16_t length = 0;
    std::memcpy(&length, bytes.data(), sizeof length);
    ASSERT_EQ(write_record_bytes(h, "      8806", bytes.data(), length), 0);
    close_all_files();
    write_file(journal_of(data(), "8806"), move_note("8806", "7707"));
    const RunResult again = rekey("Esc", "MULTI.CMM");
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_FALSE(contact("8806"));
    EXPECT_TRUE(contact("7707"));
    EXPECT_TRUE(read_file(journal_of(data(), "8806")).empty());
}

// A run killed just after noting its move, before the contact was copied;
// meanwhile the new number became another contact. The next start must
// not take that contact for the copy: nothing moves and the note goes.
TEST_F(Rekey, ANoteWhoseNewNumberIsNowAnotherContactMovesNothing) {
    const std::string name = journal_of(data(), "8801");
    write_file(name, move_note("8801", "8802"));
    const RunResult r = rekey("Enter Esc", "MULTI.CMM");
    EXPECT_EQ(r.exit_code, 14) << r.describe();
    EXPECT_TRUE(any_screen_shows(r, "is another contact")) << r.describe();
    ContactRecord kept, other;
    ASSERT_TRUE(contact("8801", &kept));
    EXPECT_EQ(std::string(kept.last_name, 8), "Rekeyed ");
    EXPECT_EQ(activities("8801").size(), 3u);
    ASSERT_TRUE(contact("8802", &other));
    EXPECT_EQ(std::string(other.last_name, 9), "Bystander");
    ASSERT_EQ(activities("8802").size(), 1u);
    EXPECT_TRUE(read_file(name).empty()) << "the note of a move that cannot be made is dropped";
}

// Kills land while the move runs (its journal there); the next start
// finishes it. Each time the contact is whole under one number.
TEST(RekeyKilled, AKilledMoveIsFinishedOnceOnTheNextStart) {
    std::string fixture = "contacts:\n  - number: \"8801\"\n    last: Killed\n    activities:\n";
    constexpr int kActivities = 60;
    for (int i = 0; i < kActivities; ++i)
        fixture += "      - {date: \"1995" + std::string(i < 30 ? "03" : "04") + "01\", code: CAL, notes: [\"note " +
                   std::to_string(i) + "\"]}\n";
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {fixture}));
    std::mt19937 random(20260101);
    std::string from = "8801", to = "7703";
    int mid_move = 0;
    for (int round = 0; round < 12; ++round) {
        RunRequest r;
        r.program = "rekey";
        r.args = {"ANN.CMM"};
        r.directory = db;
        r.keys = "\"" + from + "\" Enter \"" + to + "\" F9 Esc";
        const std::string journal = journal_of(db + "/DEMO", from);
        int polls = static_cast<int>(random() % 40);
        r.kill_when = [&] { return read_file(journal).size() == 128 && polls-- <= 0; };
        run_program(r);
        if (!read_file(journal).empty()) ++mid_move;
        RunRequest again = r;
        again.keys = "Esc";
        again.kill_when = nullptr;
        const RunResult resumed = run_program(again);
        ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
        EXPECT_TRUE(read_file(journal).empty()) << round;
        ContactRecord c;
        const bool at_from = read_stored_contact(db + "/DEMO", from.c_str(), &c);
        const bool at_to = read_stored_contact(db + "/DEMO", to.c_str(), &c);
        ASSERT_NE(at_from, at_to) << "round " << round << ": the contact is under exactly one number";
        const std::string& now = at_to ? to : from;
        const std::vector<ActivityRecord> acts = read_stored_activities(db + "/DEMO", now.c_str());
        ASSERT_EQ(acts.size(), static_cast<size_t>(kActivities)) << "round " << round;
        EXPECT_TRUE(read_stored_activities(db + "/DEMO", (at_to ? from : to).c_str()).empty()) << round;
        std::vector<bool> seen(kActivities, false);
        for (const ActivityRecord& a : acts) {
            const int n = std::atoi(note_line(a, 0).substr(5).data());
            ASSERT_TRUE(n >= 0 && n < kActivities && !seen[n]) << "round " << round << " note " << n;
            seen[n] = true;
        }
        if (at_to) std::swap(from, to);
    }
    EXPECT_GT(mid_move, 0) << "no kill came while a move ran";
}

}  // namespace
