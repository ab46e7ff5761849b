// The rules of the record-changing steps that need no files: the date
// shift of UPDATE, the salutation rule, the summary an ACTIVITY step
// keeps, the follow-up table of the refresh and the template's record length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/records/record_text.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/follow_up_refresh.h"
#include "tasks/steps/update_step.h"

namespace {

// Calls the step rules directly on date strings and records held in memory, then checks the bytes
// they leave and, for the record rules, the returned value too. Records from named() and
// activity() start as blanks, because a blank field stands for no value. The rules write into
// their argument, so the table loops set up a fresh date or record per case. Only
// FirstAndLastActivityMove carries one contact through successive calls, and there the order
// matters.
TEST(UpdateDates, ShiftByOffsetsMovesOffWeekendsTheWayTheDaysMove) {
    struct Case {
        int sign;
        const char* date;
        const char* offsets;
        const char* expected;
    };
    // The offsets are four characters of years, two of months and two of days, multiplied by the
    // sign. Weekends are corrected after the shift, in the direction of the move: 9 January 1995
    // minus 1 is Sunday the 8th, which goes back to Friday the 6th. In "  1   1 " the year part
    // reads 1, the blank month counts as 0 and the day part reads 1, giving 11 January 1996.
    const Case cases[] = {
        {+1, "19950106", "00000001", "19950109"},   // Friday + 1 day: Monday
        {-1, "19950109", "00000003", "19950106"},   // Monday - 3: the Friday before
        {-1, "19950109", "00000001", "19950106"},   // Monday - 1 is Sunday: back to Friday
        {+1, "19950109", "000000-1", "19950106"},   // a negative day offset moves back too
        {-1, "19950501", "00000009", "19950421"},   // 1 May - 9: Saturday 22 April, back
        {+1, "19950131", "00000100", "19950303"},   // 31 February runs on into March
        {+1, "19950106", "00010000", "19960108"},   // Saturday 6 January 1996: forwards
        {-1, "19950115", "00000200", "19941115"},   // months below 1 borrow a year
        {+1, "19950110", "  1   1 ", "19960111"},   // leading blanks skipped
        {+1, "        ", "00000001", "        "},   // a blank date stays blank
    };
    for (const Case& c : cases) {
        // Eight digits and the terminator. The shift works in place, and EXPECT_STREQ needs the
        // ninth byte copied along.
        char date[9];
        std::memcpy(date, c.date, 9);
        shift_date_by_offsets(c.sign, date, c.offsets);
        EXPECT_STREQ(date, c.expected) << c.sign << " " << c.date << " " << c.offsets;
    }
}

ContactRecord named(const char* prefix, const char* first, const char* last, const char* salutation) {
    ContactRecord c;
    // Blanks the whole record first, so fields not set below read as empty rather than as stray
    // bytes.
    std::memset(&c, ' ', sizeof c);
    put_text(c.prefix, prefix);
    put_text(c.first_name, first);
    put_text(c.last_name, last);
    put_text(c.salutation, salutation);
    return c;
}

TEST(UpdateSalutation, FollowsTheNamesByTheDatabaseOption) {
    struct Case {
        bool formal;
        ContactRecord before, after;
        const char* expected;
        int written;
    };
    // Formal builds prefix and last name, informal the first name. An informal salutation without
    // a first name falls back to the formal one, "Ms. Ames", and without a last name either way of
    // addressing is gone, so "Sir/Madam" results even though the prefix "Ms." remains. A change to
    // a name the option does not use, such as the last name under informal, writes nothing.
    const Case cases[] = {
        {true, named("Ms.", "Ada", "Ames", "Ms. Ames"), named("Ms.", "Ada", "Ashby", "Ms. Ames"), "Ms. Ashby", 1},
        {true, named("", "Ada", "Ames", "Ames"), named("", "Ada", "Ashby", "Ames"), "Ashby", 1},
        {true, named("Ms.", "Ada", "Ames", "Dear Ada"), named("Ms.", "Ann", "Ames", "Dear Ada"), "Dear Ada", 0},
        {false, named("Ms.", "Ada", "Ames", "Ada"), named("Ms.", "Ada", "Ashby", "Ada"), "Ada", 0},
        {false, named("Ms.", "Ada", "Ames", "Ada"), named("Ms.", "Ann", "Ames", "Ada"), "Ann", 1},
        {false, named("Ms.", "Ada", "Ames", "Ada"), named("Ms.", "", "Ames", "Ada"), "Ms. Ames", 1},
        // Names that differ only in case leave a salutation.
        {false, named("Ms.", "Ada", "Ames", "Ada"), named("Ms.", "ADA", "AMES", "Ada"), "Ada", 0},
        // A blank salutation with unchanged names stays blank.
        {true, named("Ms.", "Ada", "Ames", ""), named("Ms.", "Ada", "Ames", ""), "", 0},
        {true, named("Ms.", "Ada", "Ames", "Ms. Ames"), named("Ms.", "", "", "Ms. Ames"), "Sir/Madam", 1},
    };
    for (const Case& c : cases) {
        // The rule overwrites the salutation in the record it is given, so it gets a copy of the
        // const case.
        ContactRecord after = c.after;
        // The old names are passed as a pointer into the earlier record at kNamesOffset, not as a
        // record, so the offset must match the layout of ContactRecord.
        const char* old = reinterpret_cast<const char*>(&c.before) + kNamesOffset;
        EXPECT_EQ(rebuild_salutation(after, c.formal, old), c.written) << c.expected;
        EXPECT_EQ(std::string(field_text(after.salutation)), c.expected);
    }
}

ActivityRecord activity(const char* date, const char* follow_up) {
    ActivityRecord a;
    std::memset(&a, ' ', sizeof a);
    std::memcpy(a.activity_date, date, 8);
    std::memcpy(a.activity_code, "CAL", 3);
    // A follow-up is an eight-character date and a three-character code in one field. Callers must
    // pass at least 11 characters, so an empty one is written as 11 blanks.
    std::memcpy(a.follow_up_date, follow_up, 11);
    return a;
}

TEST(ActivitySummary, TheNextFollowUpByRule) {
    struct Case {
        int rule;
        const char* date;
        const char* follow_up;
        const char* next;        // the contact's before
        const char* expected;
        // The returned value, which is not the same as whether the follow-up differs: rules 7 and
        // 8 replace it below and still return false when the activity dates do not move.
        bool changed;
    };
    // First activity 1 February, last 31 March, today 10 March.
    const Case cases[] = {
        {2, "19940305", "19940320QUO", "19940315CAL", "19940320QUO", true},
        {2, "19940305", "19940312QUO", "19940315CAL", "19940315CAL", false},
        {4, "19940305", "19940312QUO", "19940315CAL", "19940312QUO", true},
        {4, "19940305", "19940320QUO", "19940315CAL", "19940315CAL", false},
        {4, "19940305", "19940320QUO", "           ", "19940320QUO", true},
        {4, "19940305", "           ", "19940315CAL", "19940315CAL", false},
        {5, "19940305", "19940312QUO", "19940315CAL", "19940315CAL", false},
        {5, "19940310", "19940312QUO", "19940315CAL", "19940312QUO", true},
        {7, "19940305", "           ", "19940315CAL", "           ", false},
        {8, "19940305", "19940320QUO", "19940315CAL", "19940320QUO", false},
        {7, "19940101", "19940320QUO", "19940315CAL", "19940320QUO", true},   // a new first activity
        {kLeaveFollowUp, "19940305", "19940301QUO", "19940315CAL", "19940315CAL", false},
        {1, "19940305", "19940312QUO", "19940315CAL", "19940312QUO", true},
        {1, "19940305", "19940312QUO", "           ", "           ", false},   // blank sorts first
        {9, "19940305", "19940320QUO", "19940315CAL", "19940315CAL", false},
    };
    // Activities of 5 and 10 March lie between the contact's first and last, so for them a true
    // result comes from the follow-up alone. The rows show rule 2 keeping the later follow-up and
    // rule 4 the earlier, with a blank never winning under rule 4. Rule 5 ignores the activity of
    // 5 March but takes the one dated today. Rule 1 compares plainly, so a blank stored follow-up
    // counts as earliest and stays.
    for (const Case& c : cases) {
        ContactRecord contact;
        std::memset(&contact, ' ', sizeof contact);
        std::memcpy(contact.first_activity_date, "19940201", 8);
        std::memcpy(contact.last_activity_date, "19940331", 8);
        std::memcpy(contact.last_activity_code, "MTG", 3);
        std::memcpy(contact.next_follow_up, c.next, 11);
        EXPECT_EQ(add_to_activity_summary(contact, activity(c.date, c.follow_up), c.rule, "19940310"), c.changed)
            << "rule " << c.rule << " " << c.date << " " << c.follow_up;
        // The field has no terminator, so its length is given. This check must follow the call
        // above, which changes the contact.
        EXPECT_EQ(std::string(contact.next_follow_up, 11), c.expected) << "rule " << c.rule;
    }
}

TEST(ActivitySummary, FirstAndLastActivityMove) {
    ContactRecord contact;
    std::memset(&contact, ' ', sizeof contact);
    // Blank dates count as no activity yet, so the first one sets both ends of the range.
    EXPECT_TRUE(add_to_activity_summary(contact, activity("19940305", "           "), 7, "19940310"));
    EXPECT_EQ(std::string(contact.first_activity_date, 8), "19940305");
    EXPECT_EQ(std::string(contact.last_activity_date, 8), "19940305");
    // A later activity moves only the last date. This relies on the range left by the call before.
    EXPECT_TRUE(add_to_activity_summary(contact, activity("19940401", "           "), 7, "19940310"));
    EXPECT_EQ(std::string(contact.first_activity_date, 8), "19940305");
    EXPECT_EQ(std::string(contact.last_activity_date, 8), "19940401");
    // Between first and last under rule 7: nothing to write.
    EXPECT_FALSE(add_to_activity_summary(contact, activity("19940310", "           "), 7, "19940310"));
}

TEST(ActivityTemplate, BecomesTheActivityWithItsRecordLength) {
    ActivityRecord buffer{};
    // The template and the activity share one buffer, so the conversion happens in place. The
    // fields are written through the template's layout here and read back through the activity's
    // layout below, which shows that they reach their new positions intact.
    auto& t = reinterpret_cast<ActivityTemplate&>(buffer);
    std::memcpy(t.activity_date, "19940301", 8);
    std::memcpy(t.activity_code, "CAL", 3);
    std::memcpy(t.company_number, "       901", 10);
    std::memcpy(t.first_note, "Twenty-two characters!   ", 25);
    // The note is 25 characters long, but its three trailing blanks are not counted, which gives
    // the 22. The sum of 149 no longer fits the fixed length of 128, so the longer record is
    // returned.
    EXPECT_EQ(template_to_activity(buffer, 128, 4807), 192);   // 67 + 22 + 60 = 149, up to 192
    EXPECT_EQ(std::string(buffer.activity_date, 8), "19940301");
    EXPECT_EQ(std::string(buffer.company_number, 10), "       901");
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.notes), "Twenty-two characters!");
    // The fixed length wins when it is larger.
    ActivityRecord small{};
    // With no note the sum is 67 + 0 + 60 = 127, well below 256.
    EXPECT_EQ(template_to_activity(small, 256, 4807), 256);
}

}  // namespace
