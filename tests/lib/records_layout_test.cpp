// The stored record rules that need no file: note lines and the activity
// length, code keys and descriptions, follow-up storage, the address span.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/records/activity_record.h"
#include "lib/records/code_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"

namespace {

// Checks the record rules in memory, with no file opened. This helper packs note lines into a
// record filled with 0x55, so that leftover bytes cannot pass for blanks or terminators, and sets
// the length word from the packed size, which it also hands back on request. The note tests read
// such records line by line, while the later tests compare keys, code descriptions, follow-up
// fields and address copies with exact bytes.
ActivityRecord packed(const std::vector<std::string_view>& lines, size_t* used = nullptr) {
    ActivityRecord a;
    std::memset(&a, 0x55, sizeof a);
    const size_t n = pack_note_lines(a, lines.data(), lines.size());
    if (used) *used = n;
    a.length = activity_length(n, 0, kActivityMaxLength);
    return a;
}

// All sixty lines are stored even when empty, one terminator each, hence 60 bytes at least and 60
// times 79, or 4740, at most.
TEST(ActivityNotes, EmptyAndFullRecordsHaveTheTwoExtremeLengths) {
    size_t used = 0;
    const ActivityRecord empty = packed({}, &used);
    EXPECT_EQ(used, 60u);
    EXPECT_EQ(+empty.length, 128);
    const std::string full(78, 'n');
    const std::vector<std::string_view> lines(60, full);
    const ActivityRecord big = packed(lines, &used);
    EXPECT_EQ(used, 60u * 79);
    EXPECT_EQ(+big.length, 4807);
    EXPECT_EQ(note_line(big, 59), full);
}

TEST(ActivityNotes, LinesAreCutCleanedAndTrimmed) {
    const std::string long_line = std::string(80, 'x');
    // The tab becomes a blank, the bell character is dropped, trailing blanks go, and 80
    // characters are cut to 78.
    const ActivityRecord a = packed({"Called about\tthe order  ", "", long_line, "bell\a   \r"});
    EXPECT_EQ(note_line(a, 0), "Called about the order");
    EXPECT_EQ(note_line(a, 1), "");
    EXPECT_EQ(note_line(a, 2), std::string(78, 'x'));
    EXPECT_EQ(note_line(a, 3), "bell");
    EXPECT_EQ(note_line(a, 4), "");
    // Lines are numbered from 0 to 59, so 60 is past the last one and reads as empty.
    EXPECT_EQ(note_line(a, 60), "");
    // The notes take 164 bytes, 104 characters and 60 terminators, although the length word rounds
    // 231 up to 256; both ways of measuring must agree.
    EXPECT_EQ(stored_notes_size(a), packed_notes_size(a));
}

TEST(ActivityNotes, ReadingStopsAtTheRecordsOwnLength) {
    // A damaged record: no terminators, length word short of the notes.
    ActivityRecord a;
    std::memset(&a, 'z', sizeof a);
    a.length = kActivityFixedLength + 10;
    // With no terminator to find, the line ends where the record does, after ten bytes, and the
    // next line has nothing left.
    EXPECT_EQ(note_line(a, 0), std::string(10, 'z'));
    EXPECT_EQ(note_line(a, 1), "");
    EXPECT_EQ(stored_notes_size(a), 10u);
    a.length = 60000;  // beyond the type: bounded by the notes area
    EXPECT_EQ(note_line(a, 0).size(), kNoteLineWidth);
    EXPECT_EQ(stored_notes_size(a), kNotesCapacity);
}

TEST(ActivityLength, RoundsRaisesAndCaps) {
    struct Case { size_t notes; uint16_t fixed, max, want; };
    // The notes are added to a fixed part of 67 bytes and rounded up to a multiple of 64, so 62
    // gives 129 and then 192. The fixed length and the maximum apply after rounding: 200 is
    // returned as it is. A maximum of 0 leaves the record type's own limit.
    const Case cases[] = {
        {60, 0, 4807, 128},      // 127 rounds up to 128
        {61, 0, 4807, 128},      // exactly 128
        {62, 0, 4807, 192},
        {60, 200, 4807, 200},    // raised to the file's fixed length
        {4740, 0, 4807, 4807},   // 4864 capped at the maximum
        {2000, 0, 1024, 1024},   // a file with a smaller maximum
        {4740, 0, 0, 4807},      // never beyond the record type
    };
    for (const Case& c : cases)
        EXPECT_EQ(activity_length(c.notes, c.fixed, c.max), c.want) << c.notes << " " << c.fixed << " " << c.max;
}

TEST(ActivityKeys, KeyZeroIsNumberDateAndSequence) {
    const KeyText k = activity_key("C100", "19940312", 7);
    ASSERT_EQ(k.size(), 19u);
    // Ten characters of number padded on the right, eight of date, and the sequence as one raw
    // byte, not a digit.
    EXPECT_EQ(k.bytes(), std::string("C100      19940312\x07", 19));
    ActivityRecord a{};
    std::memcpy(a.record_number, "C100      ", 10);
    std::memcpy(a.activity_date, "19940312", 8);
    a.sequence = 7;
    EXPECT_EQ(activity_key(a).bytes(), k.bytes());
}

TEST(ActivityFollowUp, OpenMeansADateAndNoCompletion) {
    ActivityRecord a{};
    std::memset(a.follow_up_date, ' ', 8);
    std::memset(a.completed_on, ' ', 8);
    EXPECT_FALSE(follow_up_open(a));
    std::memcpy(a.follow_up_date, "19940401", 8);
    EXPECT_TRUE(follow_up_open(a));
    std::memcpy(a.completed_on, "19940402", 8);
    EXPECT_FALSE(follow_up_open(a));
}

TEST(CodeKeys, CodesArePaddedToTheTableWidthAndTheFileLayerZeroPads) {
    // State NY: '3', "NY", then zero bytes from the layer; no blanks.
    EXPECT_EQ(code_key(CodeTable::States, "NY").bytes(), "3NY");
    EXPECT_EQ(code_key(CodeTable::ActivityCodes, "AB").bytes(), "0AB ");
    EXPECT_EQ(code_key(CodeTable::JobTitles, "VP").bytes(), "7VP       ");
    EXPECT_EQ(code_key('X', "ABCD").bytes(), "XABCD");            // user table: as given
    EXPECT_EQ(code_key('X', "AB", 4).bytes(), "XAB  ");           // or to its field's width
    // The key holds ten characters, the table letter included, so nine of the twelve are kept.
    EXPECT_EQ(code_key('X', "ABCDEFGHIJKL").bytes(), "XABCDEFGHI");  // never beyond the key
}

TEST(CodeRecords, LengthsAndDescriptionWidthsFollowTheTable) {
    EXPECT_EQ(code_record_length('0'), 32);
    EXPECT_EQ(code_record_length('2'), 330);
    EXPECT_EQ(code_record_length('5'), 256);
    EXPECT_EQ(code_record_length('6'), 330);
    EXPECT_EQ(code_record_length('7'), 330);
    EXPECT_EQ(code_record_length('9'), 330);
    EXPECT_EQ(code_record_length('Q'), 32);
    CodeRecord r{};
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.key, "9DR", 3);
    std::memcpy(r.description, "Doctor of Philosophy and Letters", 30);
    EXPECT_EQ(code_description(r), "Doctor of Philosophy and Lette");
    // Only the table letter changes: the same stored text is read 30 characters wide for '9' and
    // 20 for '0'.
    r.key[0] = '0';
    EXPECT_EQ(code_description(r), "Doctor of Philosophy");
}

TEST(ContactRecords, NoFollowUpIsNeverStored) {
    ContactRecord c{};
    // The marker value is turned into eleven blanks on storing; blanks and zero bytes both read
    // back as no follow-up.
    store_next_follow_up(c, NO_FOLLOW_UP);
    EXPECT_EQ(std::string(c.next_follow_up, 11), std::string(11, ' '));
    EXPECT_TRUE(follow_up_is_none(c.next_follow_up));
    store_next_follow_up(c, "19940401CAL");
    EXPECT_FALSE(follow_up_is_none(c.next_follow_up));
    std::memset(c.next_follow_up, 0, 11);
    EXPECT_TRUE(follow_up_is_none(c.next_follow_up));
}

TEST(ContactRecords, AddressPhoneAndExtensionMoveAsOnePiece) {
    CompanyRecord company;
    std::memset(&company, 'c', sizeof company);
    ContactRecord contact;
    std::memset(&contact, 'p', sizeof contact);
    // Different fills show what was copied: the address and extension turn to 'c', while the dial
    // type and the record number keep their 'p'.
    copy_address_and_phone(contact, company);
    EXPECT_EQ(std::string(contact.address_block.company_name, 30), std::string(30, 'c'));
    EXPECT_EQ(std::string(contact.extension, 4), "cccc");
    EXPECT_EQ(contact.dial_type, 'p');
    EXPECT_EQ(contact.record_number[9], 'p');
}

}  // namespace
