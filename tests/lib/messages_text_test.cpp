// Message texts: the checked formatter against typed arguments (types,
// counts, widths, forbidden conversions, the 132-character bound, code
// page 437 widths) and reading numbered texts from MESSAGES.SYS.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// One row of the table: the format, its arguments, the return value wanted and the text wanted.
// Refused rows want an empty text as well as false, so a half-built result would fail too.
struct FormatCase {
    const char* format;
    std::vector<MessageArg> args;
    bool ok;
    std::string result;
};

std::string format(const char* text, const std::vector<MessageArg>& args, bool* ok) {
    char out[kMessageTextMax + 1];
    // The buffer starts full of 'x' without a terminator, so a formatter that returns without
    // writing one cannot pass for an empty result.
    std::memset(out, 'x', sizeof out);
    *ok = format_message_text(text, MessageArgs(args.data(), args.size()), out, sizeof out);
    // The conversion to std::string stops at the first zero byte, so the formatter must have
    // terminated the buffer even when it refused the text.
    return out;
}

TEST(MessageFormat, ConversionsAreCheckedAgainstTheirArguments) {
    // A star takes its width from the arguments in order: {5, 3, 4, "ab"} gives 3 in five columns,
    // then "ab" in four. Surplus arguments are ignored, while too few refuse the whole text.
    const FormatCase cases[] = {
        {"%04d|%-5s|%5.2f", {17, "ab", 3.14159}, true, "0017|ab   | 3.14"},
        {"%ld %u %x %c", {70000, 3, 255, 'A'}, true, "70000 3 ff A"},
        {"%*d|%-*s|", {5, 3, 4, "ab"}, true, "    3|ab  |"},
        {"100%% done", {}, true, "100% done"},
        {"one %s", {"a", "extra", 9}, true, "one a"},
        {"%.3s|%6.2s|", {"abcdef", "xyz"}, true, "abc|    xy|"},
        // Mismatches are refused, never read past the arguments.
        {"%s", {42}, false, ""},
        {"%d", {"text"}, false, ""},
        {"%d", {2.5}, false, ""},
        {"%c", {"A"}, false, ""},
        {"%d %d %d", {1}, false, ""},
        {"%s", {}, false, ""},
        {"%*d", {"wide", 3}, false, ""},
        // Conversions a data file may not use.
        {"%n", {1}, false, ""},
        {"%p", {1}, false, ""},
        {"%1$s", {"a"}, false, ""},
        {"%q", {1}, false, ""},
        {"ends with %", {1}, false, ""},
        // Widths beyond the text's room.
        {"%200d", {1}, false, ""},
        {"%*d", {99999, 1}, false, ""},
        {"%.500f", {1.0}, false, ""},
    };
    // The format string goes into each failure message, since a line number alone would not tell
    // which row failed.
    for (const FormatCase& c : cases) {
        bool ok = false;
        std::string out = format(c.format, c.args, &ok);
        EXPECT_EQ(ok, c.ok) << c.format;
        EXPECT_EQ(out, c.result) << c.format;
    }
}

TEST(MessageFormat, OutputIsBoundedAndTextsAreMeasuredInBytes) {
    bool ok = false;
    const std::string long_text(100, 'w');
    std::string out = format("%s-%s", {long_text, long_text}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.size(), static_cast<size_t>(kMessageTextMax));
    // 100 letters, the dash and 31 more letters make 132. A text that is too long is cut and still
    // counts as formatted, unlike a width that is too large.
    EXPECT_EQ(out, long_text + "-" + std::string(31, 'w'));

    // Code page 437 bytes (here two accented letters, and a box pair that
    // happens to be valid UTF-8) count one column each.
    out = format("[%-4s][%3s][%.1s]", {"\x82\x82", "\xC3\xB3", "\xC3\xB3"}, &ok);
    EXPECT_TRUE(ok);
    // Two bytes padded to four gain two blanks, and the pair in a width of three gains one. A
    // precision of 1 splits the pair and leaves its first byte alone.
    EXPECT_EQ(out, "[\x82\x82  ][ \xC3\xB3][\xC3]");
}

TEST(MessageFormat, AFieldArgumentStopsAtItsWidth) {
    const char record[] = {'C', 'O', 'D', 'E', '1', '2', 'X', 'X'};   // not terminated
    bool ok = false;
    // Of the eight bytes only the first six may be read, so the trailing "XX" must not appear.
    EXPECT_EQ(format("<%s>", {MessageArg::field(record, 6)}, &ok), "<CODE12>");
    EXPECT_TRUE(ok);
    // A zero byte inside the field ends the text before the width does: five bytes are offered and
    // two come out.
    EXPECT_EQ(format("<%s>", {MessageArg::field("AB\0CD", 5)}, &ok), "<AB>");
    // A null text prints as nothing. The cast makes the argument a text pointer rather than a bare
    // nullptr.
    EXPECT_EQ(format("<%s>", {MessageArg(static_cast<const char*>(nullptr))}, &ok), "<>");
}

// Message 51 holds a forbidden conversion, to show that stored texts go through the same check.
// Message 52 is laid down as a raw record filled with 'z', which leaves its text without a
// terminator.
const char* kMessages = R"yaml(
messages:
  17: "Stop the run of %s? (Y/N)"
  44: "There is no printer record for printer %s"
  50: "%d of %d records, %s"
  51: "Counted %n records"
records:
  - file: MESSAGES.SYS
    length: 100
    fill: "z"
    fields: [{at: 2, text: "0052"}]
)yaml";

class MessageFile : public ::testing::Test {
protected:
    // The database is built under a relative name and then made the current directory, because the
    // message file is looked for there. The file table is started afterwards, so no entry from an
    // earlier test is left.
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(kMessages, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::current_path("db");
        init_file_table();
    }
    // This runs before tmp_ is destroyed, so the files are closed while their directory still
    // exists.
    void TearDown() override { close_all_files(); }
    TempDir tmp_;
};

TEST_F(MessageFile, ReadsTheTextUnderItsFourDigitKeyAndFormatsIt) {
    EXPECT_STREQ(get_message_text(17, "WEEKLY"), "Stop the run of WEEKLY? (Y/N)");
    EXPECT_STREQ(get_message_text(50, 3, 12, "printing"), "3 of 12 records, printing");
    // The file stays open: the second message finds it in the file table.
    EXPECT_STREQ(get_message_text(44, "LASER"), "There is no printer record for printer LASER");
}

TEST_F(MessageFile, MissingMessagesAndTextsThatDoNotFitTheirArguments) {
    EXPECT_STREQ(get_message_text(42), "Message 0042 is missing");
    // The sign takes one of the four places, so -5 becomes "-005" and not "-0005".
    EXPECT_STREQ(get_message_text(-5), "Message -005 is missing");
    // On a mismatch the stored text is shown unformatted with a note behind it, so the reader
    // still learns which message was meant.
    EXPECT_STREQ(get_message_text(50, "three"), "%d of %d records, %s [arguments do not match]");
    EXPECT_STREQ(get_message_text(17), "Stop the run of %s? (Y/N) [arguments do not match]");
    EXPECT_STREQ(get_message_text(51, 5), "Counted %n records [arguments do not match]");
    // A stored text without its terminator ends with the record.
    EXPECT_EQ(std::string(get_message_text(52)), std::string(86, 'z'));
}

TEST(MessageFileMissing, GivesTheOpenFailureAsTheText) {
    TempDir tmp;
    // No database is built here, so the open itself fails. The caller still gets a printable text
    // and no null pointer.
    init_file_table();
    EXPECT_STREQ(get_message_text(17), "Unable to open the message file - File Error: 12");
    close_all_files();
}

}  // namespace
