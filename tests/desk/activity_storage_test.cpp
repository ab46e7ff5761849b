// Storing a contact's activities on the desk: the lowest free sequence of
// a date, the stored length by the notes, what a save refuses, the
// contact's first and last activity, the summary pass under each
// follow-up rule, paging, and the contact's named lock in multi-user mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/activities/activity_storage.h"
#include "lib/files/file_table.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "tests/desk/activity_fixture.h"
#include "tests/support/second_station.h"

namespace {

using ActivityStorage = ActivityFixture;

TEST_F(ActivityStorage, ANewActivityTakesTheLowestFreeSequenceOfItsDate) {
    struct Case {
        const char* date;
        std::vector<int> used;
        int expected;   // -1: none left
    };
    std::vector<int> all(256);
    for (int i = 0; i < 256; ++i) all[i] = i;
    std::vector<int> all_but_last(all.begin(), all.end() - 1);
    const Case cases[] = {
        {"19940401", {}, 0},
        {"19940402", {0}, 1},
        {"19940403", {0, 1, 2}, 3},
        {"19940404", {1}, 0},
        {"19940405", {0, 2}, 1},          // 1 was deleted: it is taken again
        {"19940406", all_but_last, 255},
        {"19940407", all, -1},            // all 256 in use
    };
    store({"19940402", 5, "CAL", "", "", "         2"});   // another contact's use does not count
    for (const Case& c : cases) {
        for (int s : c.used) store({c.date, s, "CAL"});
        WorkingActivity w = working(c.date, "QUO");
        ActivityKey key = key_of(w.record);
        const bool free = assign_activity_sequence(w, handles_, key);
        EXPECT_EQ(free, c.expected >= 0) << c.date;
        if (free) {
            EXPECT_EQ(w.record.sequence, c.expected) << c.date;
            EXPECT_EQ(static_cast<uint8_t>(key.bytes[18]), c.expected) << c.date;
        }
    }
}

// The sequence was chosen when the form opened; by the save another
// station has stored an activity under it (and, the second time, under the
// next one too). The new activity takes the next free sequence and writes
// over neither; with every sequence gone it is not stored.
TEST_F(ActivityStorage, ASequenceTakenMeanwhileMovesTheNewActivityOn) {
    WorkingActivity w = working("19940411", "QUO");
    ActivityKey key = key_of(w.record);
    ASSERT_TRUE(assign_activity_sequence(w, handles_, key));
    store({"19940411", 0, "CAL"});
    bool is_new = true;
    EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveDone);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(w.record.sequence, 1);

    WorkingActivity again = working("19940411", "MTG");
    key = key_of(again.record);
    ASSERT_TRUE(assign_activity_sequence(again, handles_, key));
    store({"19940411", 2, "CAL"});
    store({"19940411", 3, "CAL"});
    is_new = true;
    EXPECT_EQ(save_activity(handles_, again, contact_, is_new), kSaveDone);
    EXPECT_EQ(stored(), (std::vector<std::string>{"19940411 0 CAL", "19940411 1 QUO", "19940411 2 CAL",
                                                  "19940411 3 CAL", "19940411 4 MTG"}));

    for (int s = 0; s < 255; ++s) store({"19940412", s, "CAL"});
    WorkingActivity last = working("19940412", "QUO");
    key = key_of(last.record);
    ASSERT_TRUE(assign_activity_sequence(last, handles_, key));
    store({"19940412", last.record.sequence, "CAL"});
    ASSERT_TRUE(keyboard_use_script("Break \"x\""));
    is_new = true;
    EXPECT_EQ(save_activity(handles_, last, contact_, is_new), kSaveStay);
    EXPECT_TRUE(is_new);
    const std::vector<std::string> all = stored();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& s) { return s.find("QUO") != s.npos; }), 1);
}

TEST_F(ActivityStorage, TheStoredLengthFollowsThePackedNotes) {
    struct Case {
        std::vector<std::string> notes;
        uint16_t length;
    };
    const Case cases[] = {
        {{}, 128},                                             // the file's fixed length
        {{"Asked for the winter catalogue."}, 192},            // 67 + 31 + 60 zero bytes = 158
        {{"abc   ", "", "\x01tab\tbed"}, 192},                  // trailing blanks dropped, controls blanked
        {std::vector<std::string>(60, std::string(78, 'q')), 4807},   // capped at the maximum
    };
    int day = 1;
    for (const Case& c : cases) {
        const std::string date = "199405" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        ++day;
        WorkingActivity w = working(date.c_str(), "CAL");
        for (size_t n = 0; n < c.notes.size(); ++n) {
            std::memset(w.notes[n], ' ', 78);
            std::memcpy(w.notes[n], c.notes[n].data(), c.notes[n].size());
        }
        bool is_new = true;
        ASSERT_EQ(save_activity(handles_, w, contact_, is_new), kSaveDone);
        EXPECT_FALSE(is_new);
        ActivityRecord back{};
        ASSERT_EQ(read_activity(handles_[kDeskActivities], "         1", date, 0, back), 0);
        EXPECT_EQ(back.length, c.length) << date;
        for (size_t n = 0; n < c.notes.size(); ++n) {
            std::string expected = c.notes[n];
            for (char& ch : expected)
                if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
            while (!expected.empty() && expected.back() == ' ') expected.pop_back();
            EXPECT_EQ(note_line(back, static_cast<int>(n)), expected) << date << " line " << n;
        }
    }
}

TEST_F(ActivityStorage, ABlankCodeIsRefusedAndAnEmptyActivityNotStored) {
    ASSERT_TRUE(keyboard_use_script("Break \"x\""));
    WorkingActivity notes_only = working("19940501", "");
    std::memcpy(notes_only.notes[0], "Called, no answer", 17);
    bool is_new = true;
    EXPECT_EQ(save_activity(handles_, notes_only, contact_, is_new), kSaveStay);
    EXPECT_NE(seen_row(0, 22).find("An activity needs an activity code"), std::string::npos);
    EXPECT_TRUE(is_new);

    WorkingActivity empty = working("19940502", "");
    EXPECT_EQ(save_activity(handles_, empty, contact_, is_new), kSaveNothing);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ActivityStorage, AUserWithoutChangeRightsIsToldAndTheStoredActivityStays) {
    store({"19940601", 0, "CAL", "19940610CAL"});
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 4;   // own records only; the contact is BOB's
    WorkingActivity w{};
    bool refused = false, is_new = false;
    put_text(w.record.activity_date, "19940601");
    ASSERT_EQ(load_activity(handles_, w, refused, contact_, is_new, ActivityLoad::kStored), 0);

    // Looked at only: no word.
    ASSERT_TRUE(keyboard_use_script("\"x\""));
    EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveNothing);
    EXPECT_EQ(keyboard_keys_left(), 1);

    // Changed: message 191, and the stored code is still CAL.
    ASSERT_TRUE(keyboard_use_script("Break \"x\""));
    put_text(w.record.activity_code, "QUO");
    EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveNothing);
    EXPECT_NE(seen_row(0, 22).find("You are not allowed to change this record"), std::string::npos);
    EXPECT_EQ(stored(), std::vector<std::string>{"19940601 0 CAL"});

    // A new activity is the user's to add.
    WorkingActivity added = working("19940602", "MTG");
    is_new = true;
    EXPECT_EQ(save_activity(handles_, added, contact_, is_new), kSaveDone);
    EXPECT_EQ(stored(), (std::vector<std::string>{"19940601 0 CAL", "19940602 0 MTG"}));
}

TEST_F(ActivityStorage, SavesMoveTheFirstAndLastActivityButNeverToToday) {
    put_text(contact_.first_activity_date, "19940301");
    put_text(contact_.last_activity_date, "19940310");
    put_text(contact_.last_activity_code, "CAL");
    struct Case {
        const char* date;
        const char* code;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"19940305", "MTG", "19940301", "19940310CAL"},   // in between: nothing moves
        {"19940320", "QUO", "19940301", "19940320QUO"},   // later: the last activity
        {"19940201", "LTS", "19940201", "19940320QUO"},   // earlier: the first
        {"19940320", "CAL", "19940201", "19940320CAL"},   // the same date again: the last one saved
    };
    for (const Case& c : cases) {
        WorkingActivity w = working(c.date, c.code);
        ActivityKey key = key_of(w.record);
        ASSERT_TRUE(assign_activity_sequence(w, handles_, key));
        bool is_new = true;
        ASSERT_EQ(save_activity(handles_, w, contact_, is_new), kSaveDone);
        EXPECT_EQ(std::string(contact_.first_activity_date, 8), c.first) << c.date << c.code;
        EXPECT_EQ(std::string(contact_.last_activity_date, 11), c.last) << c.date << c.code;
    }

    // A contact whose only activity lies ahead: changing it keeps that date
    // as the first, also after the summary pass (not today, 2 November).
    std::memset(contact_.first_activity_date, ' ', 30);
    ContactRecord& other = contact_;
    put_text(other.record_number, "         2");
    store({"19950115", 0, "MTG", "", "", "         2"});
    put_text(other.first_activity_date, "19950115");
    put_text(other.last_activity_date, "19950115");
    WorkingActivity w{};
    bool refused = false, is_new = false;
    std::memcpy(w.record.record_number, other.record_number, 10);
    put_text(w.record.activity_date, "19950115");
    ASSERT_EQ(load_activity(handles_, w, refused, other, is_new, ActivityLoad::kStored), 0);
    put_text(w.record.follow_up_date, "19950201");
    ASSERT_EQ(save_activity(handles_, w, other, is_new), kSaveDone);
    EXPECT_EQ(std::string(other.first_activity_date, 8), "19950115");
    update_contact_follow_up(handles_, other, "19941102", keys::kF10, "\0\0\0\0\0\0\0\0\0\0\0");
    EXPECT_EQ(std::string(other.first_activity_date, 8), "19950115");
}

// The summary pass over follow-ups due yesterday, tomorrow and next week
// (all open) and one completed (the last activity by date), with or
// without an activity dated today (2 November 1994).
TEST_F(ActivityStorage, TheSummaryPassTakesTheNextFollowUpByTheDatabaseRule) {
    struct Case {
        int rule;
        bool one_today;
        const char* expected;   // the next follow-up after the pass
    };
    const std::string kept = "19941201CAL";   // what the contact held before
    const Case cases[] = {
        {0, false, "19941103QUO"}, {1, false, "19941103QUO"}, {9, false, "19941103QUO"},   // earliest after today
        {2, false, "19941103QUO"},                                                      // earliest from today on
        {3, false, "19941109VIS"},                                                      // latest open
        {4, false, "19941101CAL"},                                                      // earliest open, also past
        {5, false, "\0\0\0\0\0\0\0\0\0\0\0"},                                           // none dated today: none
        {5, true, "19941105CAL"},                                                       // today's activity's
        {6, false, "19941201CAL"},                                                      // kept: none dated today
        {6, true, "19941103QUO"},
        {8, false, "19941104LTR"},                                                      // the last activity's, done or not
        {8, true, "19941105CAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + (c.one_today ? " with today's" : ""));
        const int p4 = handles_[kDeskActivities];
        for (const char* date : {"19941020", "19941025", "19941028", "19941030", "19941102"})
            delete_record(p4, activity_key("         1", date, 0).c_str());
        store({"19941020", 0, "CAL", "19941101CAL"});
        store({"19941025", 0, "QUO", "19941103QUO"});
        store({"19941028", 0, "MTG", "19941109VIS"});
        store({"19941030", 0, "CAL", "19941104LTR", "19941031"});
        if (c.one_today) store({"19941102", 0, "CAL", "19941105CAL"});
        run_settings().follow_up_rule = static_cast<int16_t>(c.rule);
        std::memset(contact_.first_activity_date, 0, 19);
        std::memcpy(contact_.next_follow_up, kept.data(), 11);
        update_contact_follow_up(handles_, contact_, "19941102", keys::kF10, "\0\0\0\0\0\0\0\0\0\0\0");
        EXPECT_EQ(std::string(contact_.next_follow_up, 11), std::string(c.expected, 11));
        EXPECT_EQ(std::string(contact_.first_activity_date, 8), "19941020");
        EXPECT_EQ(std::string(contact_.last_activity_date, 11), c.one_today ? "19941102CAL" : "19941030CAL");
    }
}

TEST_F(ActivityStorage, TheSummaryPassEndingsAndRulesWithNothingToChoose) {
    // Rule 7: the follow-up last saved on the screen, or nothing.
    run_settings().follow_up_rule = 7;
    std::memcpy(contact_.next_follow_up, "19941201CAL", 11);
    update_contact_follow_up(handles_, contact_, "19941102", keys::kF10, "\0\0\0\0\0\0\0\0\0\0\0");
    EXPECT_EQ(std::string(contact_.next_follow_up, 11), "19941201CAL");
    update_contact_follow_up(handles_, contact_, "19941102", keys::kF10, "19950505QUO");
    EXPECT_EQ(std::string(contact_.next_follow_up, 11), "19950505QUO");

    // Esc: first and last activity again, the next follow-up kept.
    run_settings().follow_up_rule = 1;
    store({"19941025", 0, "QUO", "19941103QUO"});
    update_contact_follow_up(handles_, contact_, "19941102", keys::kEsc, "\0\0\0\0\0\0\0\0\0\0\0");
    EXPECT_EQ(std::string(contact_.last_activity_date, 11), "19941025QUO");
    EXPECT_EQ(std::string(contact_.next_follow_up, 11), "19950505QUO");

    // No qualifying follow-up: rules 4 and 8 store blanks, the others zeros.
    delete_record(handles_[kDeskActivities], activity_key("         1", "19941025", 0).c_str());
    for (int rule : {0, 1, 2, 3, 4, 5, 8, 9}) {
        run_settings().follow_up_rule = static_cast<int16_t>(rule);
        std::memcpy(contact_.next_follow_up, "19941201CAL", 11);
        update_contact_follow_up(handles_, contact_, "19941102", keys::kF3, "\0\0\0\0\0\0\0\0\0\0\0");
        const std::string none = rule == 4 || rule == 8 ? std::string(11, ' ') : std::string(11, '\0');
        EXPECT_EQ(std::string(contact_.next_follow_up, 11), none) << "rule " << rule;
    }
}

TEST_F(ActivityStorage, PagingWalksTheContactsActivitiesBothWays) {
    store({"19940101", 0, "CAL", "", "", "         0"});   // a contact before
    store({"19940301", 0, "CAL"});
    store({"19940302", 0, "PRI"});
    store({"19940302", 1, "QUO"});
    store({"19940303", 0, "MTG"});
    // Contact 1 holds the last records of P4.DAT: the key after them is the file's end.
    WorkingActivity w{};
    ActivityKey remembered = key_after_contact_activities(handles_, contact_);
    auto page = [&](uint16_t key) {
        if (!browse_activity(w, handles_, remembered, contact_, key)) return std::string("none");
        return std::string(w.record.activity_date, 8) + " " + std::to_string(w.record.sequence);
    };
    EXPECT_EQ(page(keys::kPgDn), "19940303 0");   // the newest first
    EXPECT_EQ(page(keys::kPgDn), "19940302 1");
    EXPECT_EQ(page(keys::kPgDn), "19940302 0");   // the private one, for a user who may change the contact
    EXPECT_EQ(page(keys::kPgDn), "19940301 0");
    EXPECT_EQ(page(keys::kPgDn), "none");
    EXPECT_EQ(page(keys::kPgUp), "19940301 0");   // back from past the oldest
    EXPECT_EQ(page(keys::kPgUp), "19940302 0");

    // From a deleted activity: its neighbours; a private one passed over
    // for a user who may not change the contact.
    delete_record(handles_[kDeskActivities], activity_key("         1", "19940302", 1).c_str());
    remembered = key_of(w.record);
    remembered.bytes[18] = 1;
    run_settings().record_security = true;
    run_settings().access_level = 4;
    EXPECT_EQ(page(keys::kPgDn), "19940301 0");
    remembered = ActivityKey{};
    std::memcpy(remembered.bytes, "         1", 10);
    EXPECT_EQ(page(keys::kPgUp), "19940301 0");   // from before all: the oldest
    EXPECT_EQ(page(keys::kPgUp), "19940303 0");   // the private one left out
    EXPECT_EQ(page(keys::kPgUp), "none");
}

// In multi-user mode another station's hold on the contact or on the
// activity keeps a write or a delete from being made; the contact
// screen's own hold on the contact serves.
class ActivityStations : public ActivityStorage {
protected:
    void SetUp() override {
        ActivityStorage::SetUp();
        close_desk_handles(handles_);
        close_all_files();
        init_file_table(2);
        run_settings().multi_user = 2;
        open_desk_handles(handles_);
    }
};

TEST_F(ActivityStations, AHeldContactOrActivityIsReportedAndNotWritten) {
    store({"19940601", 1, "CAL"});
    const std::string db = std::filesystem::current_path().string();
    {
        SecondStation station(db, "P1.DAT", "         1");
        ASSERT_TRUE(station.holding());
        ASSERT_TRUE(keyboard_use_script("Break \"x\""));
        WorkingActivity w = working("19940602", "QUO");
        bool is_new = true;
        EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveStay);
        EXPECT_TRUE(is_new);
        EXPECT_NE(seen_row(0, 22).find("Record 1 is in use at another station"), std::string::npos);
        ASSERT_TRUE(keyboard_use_script("\"x\""));
        ActivityRecord held{};
        ASSERT_EQ(read_activity(handles_[kDeskActivities], "         1", "19940601", 1, held), 0);
        EXPECT_FALSE(delete_activity(handles_, held, contact_));
        EXPECT_EQ(stored(), std::vector<std::string>{"19940601 1 CAL"});
    }
    {
        const std::string key = std::string("         119940601") + '\x01';
        SecondStation station(db, "P4.DAT", key.c_str());
        ASSERT_TRUE(station.holding());
        ASSERT_TRUE(keyboard_use_script("Break \"x\""));
        WorkingActivity w{};
        bool refused = false, is_new = false;
        put_text(w.record.activity_date, "19940601");
        w.record.sequence = 1;
        ASSERT_EQ(load_activity(handles_, w, refused, contact_, is_new, ActivityLoad::kStored), 0);
        put_text(w.record.activity_code, "QUO");
        EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveStay);
        EXPECT_EQ(stored(), std::vector<std::string>{"19940601 1 CAL"});
    }
    // Held by this screen itself: written, and still held afterwards.
    ASSERT_EQ(lock_name(handles_[kDeskContacts], "         1"), 0);
    WorkingActivity w = working("19940603", "MTG");
    bool is_new = true;
    EXPECT_EQ(save_activity(handles_, w, contact_, is_new), kSaveDone);
    EXPECT_TRUE(file_block(handles_[kDeskContacts])->lock_held);
    EXPECT_EQ(stored(), (std::vector<std::string>{"19940601 1 CAL", "19940603 0 MTG"}));
}

}  // namespace
