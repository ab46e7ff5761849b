// A contact moved along its letter sequence: the next letter and its due
// date off the weekend, the ALS activity with one or two note lines and
// its sequence, the activity dates, and the contact left alone where the
// user may not change it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "letters/letter_sequence.h"
#include "tasks/run_progress.h"
#include "tasks/step_type.h"
#include "tasks/steps/step_walk.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "tests/letters/letters_fixture.h"

namespace {

class Sequence : public LetterOffice {
protected:
    void SetUp() override {
        LetterOffice::SetUp();
        ASSERT_EQ(open_file(&contacts_, "OFFICE\\P1.DAT", kModeNormal), 0);
        ASSERT_EQ(open_file(&activities_, "OFFICE\\P4.DAT", kModeNormal), 0);
    }
    static LetterDefinition letter(const char* code, const char* next, int days, double amount = 0) {
        LetterDefinition l{};
        l.kind = 'L';
        put_text(l.code, code);
        put_text(l.title, std::string("Letter ") + code);
        put_text(l.next_letter, next);
        l.days_to_next = static_cast<int16_t>(days);
        l.amount = amount;
        return l;
    }
    bool advance(const LetterDefinition& sent, double amount = 0) {
        return advance_letter_sequence(contact_, sent, activities_, contacts_, amount, kAutoLetterTexts);
    }
    bool advance(const LetterDefinition& sent, WalkedRecord* walked) {
        return advance_letter_sequence(contact_, sent, activities_, contacts_, 0, kAutoLetterTexts, walked);
    }
    ContactRecord stored() {
        ContactRecord c{};
        EXPECT_EQ(read_record(contacts_, std::string(contact_.record_number, 10).c_str(), &c, sizeof c), 0);
        return c;
    }
    std::vector<ActivityRecord> activities() {
        std::vector<ActivityRecord> out;
        start_read(activities_, 0, std::string(contact_.record_number, 10).c_str());
        ActivityRecord a{};
        while (read_forward(activities_, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, contact_.record_number, 10) == 0) {
            out.push_back(a);
            a = ActivityRecord{};
        }
        return out;
    }
    int contacts_ = 0;
    int activities_ = 0;
};

std::string text(const char* field, size_t n) { return std::string(field, n); }

TEST_F(Sequence, ThreeDaysFromAThursdayFallOnMonday) {
    EXPECT_TRUE(advance(letter("FOLLW1", "FOLLW2", 3, 12.5), 12.5));
    const ContactRecord c = stored();
    EXPECT_EQ(text(c.next_letter_code, 6), "FOLLW2");
    EXPECT_EQ(text(c.next_letter_date, 8), "19941003");
    EXPECT_EQ(text(c.first_activity_date, 8), "19940929");
    EXPECT_EQ(text(c.last_activity_date, 8), "19940929");
    EXPECT_EQ(text(c.last_activity_code, 3), "ALS");
    const auto acts = activities();
    ASSERT_EQ(acts.size(), 1u);
    const ActivityRecord& a = acts[0];
    EXPECT_EQ(text(a.activity_code, 3), "ALS");
    EXPECT_EQ(a.sequence, 0);
    const double amount = a.amount;   // a packed field: read by value
    EXPECT_EQ(amount, 12.5);
    EXPECT_EQ(note_line(a, 0), "Sent letter: FOLLW1 Letter FOLLW1" + std::string(17, ' '));
    EXPECT_EQ(note_line(a, 1), "Next letter: FOLLW2 to be sent on 10/03/1994");
    EXPECT_EQ(note_line(a, 2), "");
    EXPECT_EQ(a.length, 256);   // 127 + the two lines (50 + 44), rounded up to 64
    for (char b : text(a.follow_up_date, 11)) EXPECT_EQ(b, '\0');
}

TEST_F(Sequence, NoDueDateWithoutDaysOrAtTheSequencesEnd) {
    setenv("EURODATE", "1", 1);
    const struct {
        LetterDefinition sent;
        const char* next;
    } cases[] = {{letter("FOLLW1", "FOLLW2", 0), "FOLLW2"}, {letter("FOLLW3", "", 9), "      "}};
    for (const auto& c : cases) {
        EXPECT_TRUE(advance(c.sent));
        const ContactRecord s = stored();
        EXPECT_EQ(text(s.next_letter_code, 6), c.next);
        EXPECT_EQ(text(s.next_letter_date, 8), "        ");
    }
    const auto acts = activities();
    ASSERT_EQ(acts.size(), 2u);
    // Two letters the same day: the second takes sequence 1; one note line each.
    EXPECT_EQ(acts[1].sequence, 1);
    for (const ActivityRecord& a : acts) EXPECT_EQ(note_line(a, 1), "");
}

TEST_F(Sequence, ALaterActivityStaysTheLastOne) {
    ActivityRecord later{};
    std::memcpy(later.record_number, contact_.record_number, 10);
    std::memcpy(later.activity_date, "19941231", 8);
    std::memcpy(later.activity_code, "MTG", 3);
    ASSERT_EQ(write_activity(activities_, later), 0);
    std::memcpy(contact_.first_activity_date, "19941231", 8);
    EXPECT_TRUE(advance(letter("FOLLW1", "FOLLW2", 3)));
    const ContactRecord c = stored();
    EXPECT_EQ(text(c.last_activity_date, 8), "19941231");
    EXPECT_EQ(text(c.last_activity_code, 3), "MTG");
    EXPECT_EQ(text(c.first_activity_date, 8), "19940929");
}

TEST_F(Sequence, AContactTheUserMayNotChangeIsLeftAlone) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 3;   // only records without an owner
    EXPECT_FALSE(advance(letter("FOLLW1", "FOLLW2", 3)));
    EXPECT_TRUE(activities().empty());
    EXPECT_EQ(text(stored().next_letter_code, 6), "      ");
}

// A run cut off in the middle of an advance and resumed: the walk hands the
// contact in flight back with the note the advance made before its insert
// (the activity's key, the contact's digest), and only what is missing is
// made, whether the cut came before the activity, between the activity and
// the contact, or after both.
TEST_F(Sequence, AResumedAdvanceMakesOnlyWhatIsMissing) {
    const LetterDefinition sent = letter("FOLLW1", "FOLLW2", 3);
    const ContactRecord as_it_was = contact_;
    enum class Cut { kBeforeTheActivity, kBeforeTheContact, kAfterBoth };
    for (Cut cut : {Cut::kBeforeTheActivity, Cut::kBeforeTheContact, Cut::kAfterBoth}) {
        ASSERT_EQ(write_contact(contacts_, as_it_was), 0);
        for (const ActivityRecord& a : activities()) {
            char key[kActivityKeyLength + 1] = {};
            std::memcpy(key, a.record_number, kActivityKeyLength);
            ASSERT_EQ(delete_record(activities_, key), 0);
        }
        contact_ = as_it_was;
        TaskRestart restart{};
        TaskRunContext ctx;
        ctx.restart = &restart;
        StepCall call;
        call.context = &ctx;
        StepWalkFiles files;
        int passed_over = 0;
        const RecordKey number = record_key(&contact_);
        WalkedRecord r{reinterpret_cast<unsigned char*>(&contact_), nullptr, number.text, "", files, &passed_over,
                       &call, nullptr};
        ASSERT_TRUE(advance(sent, &r));
        InFlight noted;
        ASSERT_TRUE(in_flight_of(restart, &noted));
        ASSERT_EQ(activities().size(), 1u);
        EXPECT_EQ(std::memcmp(noted.extra, activities()[0].record_number, kActivityKeyLength), 0);
        if (cut != Cut::kAfterBoth) {
            ASSERT_EQ(write_contact(contacts_, as_it_was), 0);
        }
        if (cut == Cut::kBeforeTheActivity) {
            char key[kActivityKeyLength + 1] = {};
            std::memcpy(key, noted.extra, kActivityKeyLength);
            ASSERT_EQ(delete_record(activities_, key), 0);
        }
        contact_ = stored();
        r.resumed = &noted;
        advance(sent, &r);
        const ContactRecord c = stored();
        EXPECT_EQ(text(c.next_letter_code, 6) + text(c.next_letter_date, 8), "FOLLW219941003") << int(cut);
        EXPECT_EQ(text(c.last_activity_code, 3), "ALS") << int(cut);
        EXPECT_EQ(activities().size(), 1u) << int(cut);
    }
}

// The follow-up after a word processor's merge: every contact of the
// selection moves on by the letter it names, with amount 0; a letter that
// is not there is named and its contact left as it was.
class FollowUp : public Sequence {
protected:
    std::string description() const override {
        return std::string(kLetterOffice) + R"(
---
contacts:
  - {number: "43", last: Jones, owner: "JDS ", next_letter: [NOSUCH, "19940901"]}
)";
    }
};

TEST_F(FollowUp, EveryContactMovesOnByTheLetterItNames) {
    put_text(contact_.next_letter_code, "TWOPG");
    ASSERT_EQ(write_contact(contacts_, contact_), 0);
    TaskListHeader header{};
    put_text(header.name, "FOLLOW");
    header.selection_kind = 'A';
    header.start_key.key_number = static_cast<char>(kNoSortFileMarker);
    TaskRestart restart{};
    std::memcpy(restart.resume_key, "stale", 5);
    TaskRunContext ctx;
    ctx.restart = &restart;
    ctx.header = &header;
    ctx.contacts = &dictionary_;
    StepCall call;
    call.context = &ctx;
    EXPECT_EQ(advance_auto_letters(call), StepOutcome::kDone);
    EXPECT_EQ(text(stored().next_letter_code, 6), "      ");   // TWOPG ends its sequence
    const auto acts = activities();
    ASSERT_EQ(acts.size(), 1u);
    const double amount = acts[0].amount;
    EXPECT_EQ(amount, 0.0);
    EXPECT_EQ(note_line(acts[0], 0), "Sent letter: TWOPG  Two pages" + std::string(21, ' '));
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].number, kMsgSequenceLetterMissing);
    ContactRecord jones{};
    ASSERT_EQ(read_contact(contacts_, "        43", jones), 0);
    EXPECT_EQ(text(jones.next_letter_code, 6) + text(jones.next_letter_date, 8), "NOSUCH19940901");
}

}  // namespace
