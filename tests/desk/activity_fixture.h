// The fixture the desk's activity tests share: a small office (one
// contact with its activities, code tables with a rep) built into a fresh
// directory that is the current one, the desk's handle table open on it,
// "today" fixed at 2 November 1994, and helpers that write and read back
// activities as stored.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/activities/activity_storage.h"
#include "desk/desk_handles.h"
#include "lib/dates/calendar.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "tests/lib/forms_fixture.h"

// Gives each test the same starting state and short ways to change and inspect it. SetUp builds
// the files from this description, and the tests then work through the shared handles_ and
// contact_. store puts a record straight into the file, past the checks of save_activity, and
// stored reads the file back as text; working only prepares an activity in memory for the code
// under test to save. Both contacts are BOB's while the user is ANN, which the tests of change
// rights rely on.
inline const char* kActivityOffice = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
codes:
  "0": [[CAL, Phone call], [QUO, Quotation], [MTG, Meeting], [PRI, Private note], [LTS, Letter sent]]
  "1": [[CAL, Call back], [QUO, Send a quotation], [VIS, Visit], [LTR, Send a letter]]
reps:
  - {code: ANN, name: Ann Marsh}
  - {code: BOB, name: Bob Ellery}
contacts:
  - {number: "1", company: "", first: Daniel, last: Okafor, owner: "BOB "}
  - {number: "2", company: "", first: Helen, last: Marchetti, owner: "BOB "}
messages:
  0: "Press a key:"
  20: "Press any key to continue"
  21: "No matching records were found"
  30: "No memory"
  82: "Delete it? (Y/N)"
  119: "Searching..."
  120: "Saving the activity..."
  128: "Ascending or descending?"
  129: "A: ascending, other: descending"
  130: "Code filter:"
  131: "Activity code:"
  132: "An activity needs an activity code"
  133: "All 256 activities of %s are in use"
  135: "There are no more activities"
  136: "This activity is private"
  137: "Abandon the changes? (Y/N)"
  149: "Printing, please wait..."
  191: "You are not allowed to change this record"
  486: "Record %s is in use at another station"
  487: "Delete the activity of %s? (Y/N)"
  488: "Listing keys one"
  489: "Listing keys two"
  491: "There is no further open follow-up"
  564: "Your access level does not allow deleting"
  9999: "%s"
)yaml";

class ActivityFixture : public ScreenFixture {
protected:
    // The order matters: the files must exist before the handles open on them, and the contact is
    // read through an open handle. Record numbers are right-aligned in 10 characters, so contact 1
    // is nine blanks and a 1.
    void SetUp() override {
        build(description().c_str());
        fix_time_of_day(1994, 11, 2);
        RunSettings& rs = run_settings();
        std::memcpy(rs.user_code, "ANN ", 4);
        std::snprintf(rs.database_name, sizeof rs.database_name, "%-10.10s", "T");
        open_desk_handles(handles_);
        ASSERT_NE(handles_[kDeskActivities], 0);
        ASSERT_EQ(read_contact(handles_[kDeskContacts], "         1", contact_), 0);
    }
    void TearDown() override {
        close_desk_handles(handles_);
        // Drops the fixed time, so that it does not carry over into later tests.
        set_epoch_source(nullptr);
        ScreenFixture::TearDown();
    }
    // SetUp calls this, so a derived fixture can override it to build another office.
    virtual std::string description() const { return kActivityOffice; }

    // The defaults let a test name just date, sequence and code; the activity then belongs to
    // contact 1 and has no follow-up.
    struct Stored {
        const char* date;
        int sequence;
        const char* code;
        const char* follow_up = "";        // date and code, 11 characters
        const char* completed_on = "";
        const char* number = "         1";
    };
    void store(const Stored& s) {
        ActivityRecord a;
        // Text fields not set below stay blank; the amount is binary and needs its own zero.
        std::memset(&a, ' ', sizeof a);
        put_text(a.record_number, s.number);
        put_text(a.activity_date, s.date);
        // The sequence is one byte, so a date holds 0 to 255 for a contact.
        a.sequence = static_cast<uint8_t>(s.sequence);
        put_text(a.activity_code, s.code);
        // Splits the follow-up after 8 characters: "19941101CAL" gives the date 19941101 and the
        // code CAL. An empty one leaves both blank.
        put_text(a.follow_up_date, kDateSize, std::string(s.follow_up).substr(0, std::min<size_t>(8, std::strlen(s.follow_up))));
        put_text(a.follow_up_code, std::strlen(s.follow_up) > 8 ? s.follow_up + 8 : "");
        put_text(a.completed_on, s.completed_on);
        a.amount = 0.0;
        put_text(a.account_rep, "ANN");
        pack_note_lines(a, nullptr, 0);
        ASSERT_EQ(write_activity(handles_[kDeskActivities], a), 0);
    }
    // The contact's activities as "date sequence code", in key order.
    std::vector<std::string> stored(const char* number = "         1") {
        std::vector<std::string> out;
        const int p4 = handles_[kDeskActivities];
        start_read(p4, 0, number);
        ActivityRecord a;
        // The file holds the activities of other contacts too, so the walk ends at the first
        // record with another number, or when a read fails at the end.
        while (read_forward(p4, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, number, 10) == 0)
            out.push_back(std::string(a.activity_date, 8) + " " + std::to_string(a.sequence) + " " +
                          std::string(a.activity_code, 3));
        return out;
    }
    // A working activity of the contact, new, with code and date.
    WorkingActivity working(const char* date, const char* code, int sequence = 0) {
        WorkingActivity w;
        std::memset(&w, 0, sizeof w);
        clear_activity_from_date(w);
        // The number comes from contact_, so a test that changes it there gets activities for that
        // contact.
        std::memcpy(w.record.record_number, contact_.record_number, kRecordIdSize);
        put_text(w.record.activity_date, date);
        put_text(w.record.activity_code, code);
        w.record.sequence = static_cast<uint8_t>(sequence);
        return w;
    }
    // Both indexes count from 0; at() throws for a screen or row that was not captured, which
    // fails the test.
    std::string seen_row(size_t screen, int row) const {
        return seen_screens().at(screen).at(static_cast<size_t>(row));
    }

    DeskHandles handles_;
    // A copy in memory: tests change its dates, owner's rights aside, without touching the stored
    // contact.
    ContactRecord contact_{};
};
