// The fax hand-off's parts: the dial string of every dial type (national
// styles, a missing rep), the fax name and command lines that contact text
// cannot turn into more commands, and the batch as written: its name, its
// CR LF lines, a line beyond its room, its mode and its removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "letters/fax_batch.h"
#include "letters/work_files.h"
#include "lib/files/file_table.h"
#include "lib/records/record_text.h"
#include "tests/letters/letters_fixture.h"

namespace {

// Checks the fax hand-off piece by piece and then as a whole: first the strings built from contact
// text, then the batch file that carries them to a program. The fixture supplies contact_, an open
// codes file and a settings() helper that produces blank-padded command lines. The later tests
// write real files in the current directory and run a small shell script in place of the fax
// program. What the script records there shows whether, and with which arguments, the batch ran.
class FaxBatch : public LetterOffice {
protected:
    // The base SetUp comes first, and a fatal failure to open the file ends the test. codes_ then
    // stays open for build_fax_dial_string, which needs it to find the owner's dial settings.
    void SetUp() override {
        LetterOffice::SetUp();
        ASSERT_EQ(open_file(&codes_, "OFFICE\\P3.DAT", kModeReadOnly), 0);
    }
    // Blanks are laid over all command lines first, so lines not listed count as empty ones
    // instead of zero bytes. The list must not be longer than command_lines has rows, since i is
    // not checked.
    FaxSettings settings(std::initializer_list<const char*> lines) {
        FaxSettings s{};
        std::memset(s.command_lines, ' ', sizeof s.command_lines);
        int i = 0;
        for (const char* l : lines) put_text(s.command_lines[i++], kFaxCommandWidth, l);
        return s;
    }
    int codes_ = 0;
};

// Type '4' shows the longest composition: 1, the rep's access number 8005550199, the card
// 40112233, the fax number and the suffix # join into 18005550199401122336175550199#. Types '5'
// and '6' put the rep's prefixes 9 and 81 in front of the number. Type '1' drops the area code,
// but under EUROPHON it keeps the whole number with its plus sign. An unlisted type such as '9'
// gives an empty string.
TEST_F(FaxBatch, TheDialStringOfEachDialType) {
    const struct {
        char dial_type;
        const char* fax;
        bool europhon;
        const char* owner;
        const char* dialled;
    } cases[] = {
        {'1', "6175550199", false, "JDS ", "5550199"},
        {'2', "6175550199", false, "JDS ", "15550199"},
        {'3', "6175550199", false, "JDS ", "16175550199"},
        {'3', "+44 171 946 0321", true, "JDS ", "1+441719460321"},
        {'1', "+44 171 946 0321", true, "JDS ", "+441719460321"},
        {'4', "6175550199", false, "JDS ", "18005550199401122336175550199#"},
        {'4', "6175550199", false, "ZZZ ", "6175550199"},          // no rep: only the number
        {'5', "6175550199", false, "JDS ", "96175550199"},
        {'6', "6175550199", false, "JDS ", "816175550199"},
        {'9', "6175550199", false, "JDS ", ""},
        // What the contact typed reaches the batch as digits only.
        {'3', "617&del *.*", false, "JDS ", "1617*"},
        {'3', "call me", false, "JDS ", ""},    // no digit to dial: passed over
    };
    for (const auto& c : cases) {
        // The variable belongs to the process and outlives a row, so each pass sets or removes it
        // explicitly.
        if (c.europhon) setenv("EUROPHON", "1", 1);
        else unsetenv("EUROPHON");
        contact_.dial_type = c.dial_type;
        put_text(contact_.fax, c.fax);
        // The owner is four blank-padded bytes without a terminator, so exactly four are copied.
        std::memcpy(contact_.owner, c.owner, 4);
        EXPECT_EQ(build_fax_dial_string(contact_, codes_), c.dialled) << c.dial_type << " " << c.fax;
    }
}

// One unwanted character becomes one dash, with no merging: the blank, & and blank of "Smith &
// Sons" give three. The first position is stricter, because a dash there would read as an option,
// so it becomes X: "--help" turns into "X-help", its second dash untouched. An empty company falls
// back on the last name.
TEST_F(FaxBatch, TheFaxNameKeepsOnlyPlainWordCharacters) {
    const struct {
        const char* company;
        const char* last;
        const char* name;
    } cases[] = {
        {"Acme Tool Co", "Smith", "Acme-Tool-Co"},
        {"Smith & Sons", "Smith", "Smith---Sons"},
        {"A|B>C \"D\" ;E", "", "A-B-C--D---E"},
        {"", "O'Brien", "O-Brien"},
        {"J.R._Hall-Lee", "", "J.R._Hall-Lee"},
        {"Caf\x82 Noir", "", "Caf--Noir"},
        // Never an option of the fax program.
        {"-f /etc/passwd", "", "Xf--etc-passwd"},
        {"&Co", "", "XCo"},
        {"", "--help", "X-help"},
    };
    for (const auto& c : cases) {
        put_text(contact_.address_block.company_name, c.company);
        put_text(contact_.last_name, c.last);
        EXPECT_EQ(fax_name(contact_), c.name) << c.company;
    }
}

// Substitution is literal: the three lower-case names in brackets are replaced wherever they
// occur, while [DOC], [Fax] and an unclosed [name are copied as they stand. Of the percent
// sequences, only the doubled sign changes, to a single one.
TEST_F(FaxBatch, CommandLinesAreFilledNotFormatted) {
    char line[kFaxCommandWidth];
    const struct {
        const char* tmpl;
        const char* filled;
    } cases[] = {
        {"SEND [doc] [fax] [name]", "SEND C:\\W\\FF1 16175550199 Acme-Tool-Co"},
        {"COPY [doc] [doc].BAK", "COPY C:\\W\\FF1 C:\\W\\FF1.BAK"},
        {"SEND %s %d %3.3s %n [fax]", "SEND %s %d %3.3s %n 16175550199"},
        {"RATE 100%% [name]", "RATE 100% Acme-Tool-Co"},
        {"[DOC] [Fax] [name", "[DOC] [Fax] [name"},
    };
    for (const auto& c : cases) {
        put_text(line, sizeof line, c.tmpl);
        const std::string filled = fill_fax_command(line, "C:\\W\\FF1", "16175550199", "Acme-Tool-Co");
        // The line's 50 characters are used, its trailing blanks too.
        EXPECT_EQ(filled, c.filled + std::string(kFaxCommandWidth - std::strlen(c.tmpl), ' ')) << c.tmpl;
    }
    // A document path with a blank stays one word, quoted once.
    const struct {
        const char* tmpl;
        const char* filled;
    } blank_cases[] = {
        {"SEND [doc] [fax]", "SEND \"C:\\x y;z\\FF1\" 1"},
        {"SEND \"[doc]\" [fax]", "SEND \"C:\\x y;z\\FF1\" 1"},
        {"SEND \"[doc]\" [doc]", "SEND \"C:\\x y;z\\FF1\" \"C:\\x y;z\\FF1\""},
    };
    for (const auto& c : blank_cases) {
        put_text(line, sizeof line, c.tmpl);
        // Trailing blanks are stripped before comparing, as this table is about the quotes alone.
        std::string filled = fill_fax_command(line, "C:\\x y;z\\FF1", "1", "N");
        while (!filled.empty() && filled.back() == ' ') filled.pop_back();
        EXPECT_EQ(filled, c.filled) << c.tmpl;
    }
}

// Trailing blanks of the user code are dropped, but an inner one becomes X, so "A B " gives
// FAXAXB.BAT.
TEST_F(FaxBatch, TheBatchNameHasNoBlanks) {
    const struct {
        const char* user;
        const char* name;
    } cases[] = {{"ANN ", "FAXANN.BAT"}, {"AB  ", "FAXAB.BAT"}, {"A B ", "FAXAXB.BAT"}};
    for (const auto& c : cases) {
        std::memcpy(run_settings().user_code, c.user, 4);
        const std::string path = fax_batch_path();
        EXPECT_EQ(path.substr(path.rfind('\\') + 1), c.name) << c.user;
    }
}

TEST_F(FaxBatch, TheBatchTextAndALineBeyondItsRoom) {
    std::string text;
    // The empty second command leaves no line in the batch. The templates are 16 and 10 characters
    // long, which gives the 50 - 16 and 50 - 10 blanks expected below.
    ASSERT_TRUE(fax_batch_text("C:\\W\\FF1", "5550199", "Acme", settings({"SEND [doc] [fax]", "", "LOG [name]"}), text));
    EXPECT_EQ(text, "@echo off\r\ncls\r\n"
                    "SEND C:\\W\\FF1 5550199" + std::string(50 - 16, ' ') + "\r\n"
                    "LOG Acme" + std::string(50 - 10, ' ') + "\r\n");
    // With this path the filled line would be 227 characters: 5 + 180 + 1 + 7, plus the template's
    // 34 trailing blanks. It is refused with one message.
    const std::string long_document(180, 'D');
    EXPECT_FALSE(fax_batch_text(long_document, "5550199", "Acme", settings({"SEND [doc] [fax]"}), text));
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].number, kLetterNote);
}

TEST_F(FaxBatch, TheBatchRunsByItsWholePathAndIsGone) {
    // The fax program records its arguments and the batch's mode.
    write_file("faxprog", "#!/bin/sh\nprintf '%s|' \"$@\" > ARGS\nstat -c %a FAXANN.BAT > MODE\n");
    ASSERT_EQ(chmod("faxprog", 0755), 0);
    std::memcpy(run_settings().user_code, "ANN ", 4);
    // The arguments are recorded with a bar after each, so a name split into two words would show
    // up as an extra bar.
    EXPECT_EQ(write_fax_batch("C:\\W\\FF1", "5550199", "Smith---Sons", settings({"faxprog [doc] [fax] [name]"})),
              kFaxBatchRan);
    EXPECT_EQ(read_file("ARGS"), "C:\\W\\FF1|5550199|Smith---Sons|");
    // The mode has to be read by the script during the run, because the batch no longer exists
    // once write_fax_batch returns.
    EXPECT_EQ(read_file("MODE"), "600\n");
    EXPECT_FALSE(std::filesystem::exists("FAXANN.BAT"));
    // A batch that a killed run left behind is replaced; a link is refused.
    write_file("FAXANN.BAT", "old");
    EXPECT_EQ(write_fax_batch("C:\\W\\FF1", "1", "X", settings({"faxprog [fax]"})), kFaxBatchRan);
    EXPECT_EQ(read_file("ARGS"), "1|");
    // The link points to a name that does not exist. Had it been followed on writing, "elsewhere"
    // would have been created; the unchanged ARGS shows that the program was not started either.
    ASSERT_EQ(symlink("elsewhere", "FAXANN.BAT"), 0);
    EXPECT_EQ(write_fax_batch("C:\\W\\FF1", "2", "X", settings({"faxprog [fax]"})), kFaxBatchNotWritten);
    EXPECT_EQ(read_file("ARGS"), "1|");
    EXPECT_FALSE(std::filesystem::exists("elsewhere"));
}

TEST_F(FaxBatch, ABatchPathBeyondTheCommandLineIsRefused) {
    const auto here = std::filesystem::current_path();
    // Two 45-character directories make the current path 92 characters longer, while each stays a
    // valid file name.
    const std::string deep = std::string(45, 'd') + "/" + std::string(45, 'e');
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    write_file("faxprog", "#!/bin/sh\ntouch RAN\n");
    chmod("faxprog", 0755);
    const int result = write_fax_batch("C:\\FF1", "5550199", "X", settings({"faxprog"}));
    const bool ran = std::filesystem::exists("RAN");
    const bool left = std::filesystem::exists("FAXANN.BAT");
    // The outcome is gathered into plain values while the deep directory is current, since the
    // names are relative. The old directory is restored before the checks, so a fatal one cannot
    // leave later tests in the deep one.
    std::filesystem::current_path(here);
    EXPECT_EQ(result, kFaxBatchTooLong);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(left);
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_NE(shown_messages()[0].text.find("longer than a command line may be"), std::string::npos);
}

// The work is done in a child process because std::exit would end the test program itself. Parent
// and child share the current directory, so the file NAME carries the work file's path back.
TEST_F(FaxBatch, WorkFilesGoWhenTheProgramEndsThroughExit) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static WorkFile kept;   // outlives nothing: exit does not run its destructor
        // Status 2 tells the parent that no file could be created; _exit skips the exit handling
        // that this test is about.
        if (kept.create_unique("FF") < 0) _exit(2);
        write_file("NAME", kept.path());
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string dos = read_file("NAME");
    ASSERT_FALSE(dos.empty());
    EXPECT_EQ(dos.substr(dos.rfind('\\') + 1, 2), "FF");
    // The part after the last backslash is looked up in the current directory, where the work file
    // would still be if exit had left it.
    EXPECT_FALSE(std::filesystem::exists(dos.substr(dos.rfind('\\') + 1)));
}

}  // namespace
