// The e-mail queue: the entry's lines byte for byte, group expansion with
// cycles and a missing id, the queue and message file names, send_email's
// ways out (Esc, no recipients, no address book), the message file as the
// report channel, and two processes appending to one queue at once.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "lib/mail/mail_queue.h"
#include "lib/records/record_io.h"
#include "platform/dos/path_mapping.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/output_fixture.h"

namespace {

// IDs fill the recipient slots in list order, and an empty ID leaves its slot as blank_mail_header
// made it, so {"", "", "SALES"} puts SALES into slot 2. IDs are cut at kMailIdSize, but neither
// the subject's length nor the number of IDs is limited, so callers must stay within the record.
MailHeaderRecord header_to(std::initializer_list<const char*> ids, const char* subject) {
    MailHeaderRecord h = blank_mail_header();
    int i = 0;
    for (const char* id : ids) {
        std::memcpy(h.recipients[i], id, std::min<size_t>(std::strlen(id), kMailIdSize));
        ++i;
    }
    std::memcpy(h.subject, subject, std::strlen(subject));
    std::memcpy(h.message_lines[0], "Hello", 5);
    return h;
}

// s must not be longer than n: the difference is unsigned, so a longer s would ask for a huge
// string and throw instead of being cut.
std::string pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

std::string d_line(const char* id, const char* name, const char* address) {
    return "D" + pad(id, 7) + pad(name, 30) + pad(address, 38) + "\r\n";
}

// Builds a whole entry: F, S, M1 to M4, the given D lines, then Z. "Hello" stands in M1 alone
// because header_to fills only the first message line; the two must change together.
std::string entry(const std::string& message_file, const std::string& subject, const std::string& people) {
    std::string e = "F" + dos::current_directory() + "\\" + message_file + "\r\n";
    e += "S" + pad(subject, 60) + "\r\n";
    e += "M1" + pad("Hello", 30) + "\r\n";
    for (int i = 2; i <= 4; ++i) e += "M" + std::to_string(i) + std::string(30, ' ') + "\r\n";
    return e + people + "ZTerminate\r\n";
}

// Numbers start at the process ID modulo 1000, so process 12345 expects 345 first, provided that
// name is still free in the test's directory.
int first_message_number() { return static_cast<int>(getpid() % 1000); }

class MailQueue : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        run_settings().output.destination = kToMail;
        ASSERT_EQ(open_file(&email_, "EMAIL.SYS", kModeNormal), 0);
        set_string(1, "\r\n");
    }
    int email_ = 0;
};

// The two empty slots before SALES give no D line and don't end the scan. ANN stands twice in the
// expected people, so a person reached again within one entry isn't merged with the first.
TEST_F(MailQueue, EntryLinesWithGroupsExpandedOnceInMemberOrder) {
    // The table starts at character 128, so \x82, which is 130, is looked up at index 2.
    printer_translation().codes[130 - 128] = 'e';
    const MailHeaderRecord h = header_to({"", "", "SALES", "SELF"}, "Caf\x82 report");
    ASSERT_EQ(queue_mail_message(h, email_, report_mail_channel()), MailOutcome::kQueued);
    output_line("body");
    close_report_output();
    const std::string message = mail_message_name(first_message_number());
    const std::string people = d_line("ANN", "Ann Marsh", "ann@example.com") +
                               d_line("BOB", "Bob Ellery", "bob@example.com") +
                               d_line("CAT", "Cat Vale", "cat@example.com") +
                               d_line("ANN", "Ann Marsh", "ann@example.com");
    EXPECT_EQ(read_file("EMAILANN.LOG"), entry(message, "Cafe report", people));
    EXPECT_EQ(read_file(message), "body\r\n");
}

// The mail gateway runs as a user of its own and reads the queue: the
// message file gets the queue file's mode and group, whatever the umask.
TEST_F(MailQueue, TheMessageFileTakesTheModeAndGroupOfItsQueue) {
    write_file("EMAILANN.LOG", "");
    ASSERT_EQ(chmod("EMAILANN.LOG", 0640), 0);
    // Under this umask a file created with 0640 would end up as 0600, because 077 takes away the
    // group's read bit. Finding 0640 below shows that the umask had no say.
    const mode_t old_mask = umask(077);
    ASSERT_EQ(queue_mail_message(header_to({"ANN"}, "For the gateway"), email_, report_mail_channel()),
              MailOutcome::kQueued);
    close_report_output();
    umask(old_mask);
    struct stat queue {}, message {};
    ASSERT_EQ(::stat("EMAILANN.LOG", &queue), 0);
    ASSERT_EQ(::stat(mail_message_name(first_message_number()).c_str(), &message), 0);
    EXPECT_EQ(message.st_mode & 0777, 0640u);
    EXPECT_EQ(message.st_gid, queue.st_gid);
}

TEST_F(MailQueue, MissingIdIsReportedAndTheOthersStillWritten) {
    const MailHeaderRecord h = header_to({"NOBODY", "CAT"}, "Notes");
    with_keys("Break Enter", [&] { ASSERT_EQ(queue_mail_message(h, email_, report_mail_channel()), MailOutcome::kQueued); });
    close_report_output();
    ASSERT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][22].find("NOBODY is not in the book"), std::string::npos);
    EXPECT_EQ(read_file("EMAILANN.LOG"),
              entry(mail_message_name(first_message_number()), "Notes", d_line("CAT", "Cat Vale", "cat@example.com")));
}

// The file written beforehand occupies n, so the first message takes n + 1. That file stays after
// its report is closed, so the second message moves on to n + 2. Numbers wrap at 1000: with n =
// 999 the messages get 0 and 1.
TEST_F(MailQueue, SecondMessageTakesTheNextFreeNumberAndNeverTruncates) {
    const int n = first_message_number();
    write_file(mail_message_name(n), "someone else's");
    const MailHeaderRecord h = header_to({"ANN"}, "One");
    ASSERT_EQ(queue_mail_message(h, email_, report_mail_channel()), MailOutcome::kQueued);
    close_report_output();
    ASSERT_EQ(queue_mail_message(h, email_, report_mail_channel()), MailOutcome::kQueued);
    close_report_output();
    EXPECT_EQ(read_file(mail_message_name(n)), "someone else's");
    EXPECT_TRUE(std::filesystem::exists(mail_message_name((n + 1) % 1000)));
    EXPECT_TRUE(std::filesystem::exists(mail_message_name((n + 2) % 1000)));
    const std::string queue = read_file("EMAILANN.LOG");
    EXPECT_NE(queue.find(mail_message_name((n + 1) % 1000) + "\r\n"), std::string::npos);
    EXPECT_NE(queue.find(mail_message_name((n + 2) % 1000) + "\r\n"), std::string::npos);
}

// The user code is four characters filled up with blanks, which are left out of the names; the
// number gets leading zeros to three digits. NNN is a special case: the queue name then has no
// user part.
TEST_F(MailQueue, NamesFollowTheUserId) {
    EXPECT_EQ(mail_queue_name(), "EMAILANN.LOG");
    EXPECT_EQ(mail_message_name(7), "e007mANN.txt");
    std::memcpy(run_settings().user_code, "NNN ", 4);
    EXPECT_EQ(mail_queue_name(), "EMAIL.LOG");
    std::memcpy(run_settings().user_code, "JD  ", 4);
    EXPECT_EQ(mail_message_name(42), "e042mJD.txt");
}

MailHeaderRecord g_typed;
uint16_t g_end_key = 0;
// Takes the place of the header editor: it overwrites the header it is handed with g_typed and
// returns g_end_key as the key that ended the editing. A test sets both before open_report_output.
uint16_t scripted_editor(MailHeaderRecord& h) {
    h = g_typed;
    return g_end_key;
}

// Fixture for the path from open_report_output through the editor to the queue. The file table
// starts afresh so that this path opens EMAIL.SYS itself; email_ from the base SetUp is stale
// here, and a test that needs the file opens its own handle.
class SendEmail : public MailQueue {
protected:
    void SetUp() override {
        MailQueue::SetUp();
        close_all_files();
        init_file_table();
        set_mail_header_editor(scripted_editor);
    }
    void TearDown() override {
        set_mail_header_editor(nullptr);
        MailQueue::TearDown();
    }
};

TEST_F(SendEmail, F9QueuesStoresTheHeaderAndOpensTheMessageFile) {
    g_typed = header_to({"BOB"}, "Weekly");
    g_end_key = keys::kF9;
    ASSERT_EQ(open_report_output(), 0);
    EXPECT_EQ(run_settings().output.destination, kToMail);
    output_line("report text");
    close_report_output();
    EXPECT_EQ(read_file(mail_message_name(first_message_number())), "report text\r\n");
    EXPECT_NE(read_file("EMAILANN.LOG").find("DBOB    Bob Ellery"), std::string::npos);
    EXPECT_EQ(std::string(run_settings().output.control_strings[0]), "\f");
    int handle = 0;
    ASSERT_EQ(open_file(&handle, "EMAIL.SYS", kModeReadOnly), 0);
    MailHeaderRecord stored{};
    ASSERT_EQ(read_stored(handle, KeyText(kMailHeaderKey), &stored, sizeof stored), 0);
    EXPECT_EQ(std::memcmp(&stored, &g_typed, sizeof stored), 0);
}

// Unlike the fallbacks to the screen in the next test, which return 0, Esc makes
// open_report_output return 1 and sets report_aborted.
TEST_F(SendEmail, EscAbortsTheReportWithoutQueuing) {
    g_typed = header_to({"BOB"}, "Weekly");
    g_end_key = keys::kEsc;
    EXPECT_EQ(open_report_output(), 1);
    EXPECT_TRUE(run_settings().report_aborted);
    EXPECT_FALSE(std::filesystem::exists("EMAILANN.LOG"));
}

TEST_F(SendEmail, NoRecipientsOrNoAddressBookSendTheReportToTheScreen) {
    g_typed = header_to({}, "Nobody");
    g_end_key = keys::kF9;
    with_keys("Break Enter", [] { EXPECT_EQ(open_report_output(), 0); });
    EXPECT_NE(seen_screens()[0][22].find("No recipients"), std::string::npos);
    EXPECT_EQ(run_settings().output.destination, kToScreen);
    std::filesystem::remove("EMAIL.SYS");
    // The first call has already switched the destination to the screen, so mail must be chosen
    // again to reach the second case.
    run_settings().output.destination = kToMail;
    with_keys("Break Enter", [] { EXPECT_EQ(open_report_output(), 0); });
    EXPECT_NE(seen_screens()[1][22].find("No address book"), std::string::npos);
    EXPECT_EQ(run_settings().output.destination, kToScreen);
    EXPECT_FALSE(std::filesystem::exists("EMAILANN.LOG"));
}

// Splits a queue into entries; each must be whole and in order.
std::vector<std::string> whole_entries(const std::string& queue, bool* whole) {
    std::vector<std::string> subjects;
    std::istringstream in(queue);
    std::string line;
    // Holds the kinds of line allowed next: F, S, four M lines, at least one D line, Z, then F
    // again. Two entries mixed together break this order, for instance with an S after an M.
    const char* expected = "F";
    *whole = true;
    std::string subject;
    int m = 0;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so a complete line still ends in a carriage return.
        if (line.empty() || line.back() != '\r') *whole = false;
        const char kind = line.empty() ? '?' : line[0];
        if (std::strchr(expected, kind) == nullptr) *whole = false;
        if (kind == 'F') expected = "S";
        else if (kind == 'S') { subject = line.substr(1, 60); expected = "M"; m = 0; }
        else if (kind == 'M') expected = ++m < 4 ? "M" : "D";
        else if (kind == 'D') expected = "DZ";
        else if (kind == 'Z') { subjects.push_back(subject); expected = "F"; }
    }
    // A subject is added only at its Z line. An entry cut off at the end of the queue shows up
    // only as a missing subject, so the caller must check the count too.
    return subjects;
}

TEST_F(MailQueue, TwoProcessesAppendingAtOnceLeaveEveryEntryWhole) {
    // Closed before the fork, so that the children don't inherit open files whose position they
    // would share.
    close_all_files();
    constexpr int kEach = 25;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            run_settings().multi_user = 2;
            init_file_table(2);
            int handle = 0;
            // A child reports through its exit status, 2 for the open and 3 for queuing, because
            // an expectation failing in the child would not reach the parent. _exit skips the exit
            // handlers and the output buffers copied from the parent.
            if (open_file(&handle, "EMAIL.SYS", kModeReadOnly) != 0) _exit(2);
            for (int i = 0; i < kEach; ++i) {
                const std::string subject = "station " + std::to_string(c) + " message " + std::to_string(i);
                if (queue_mail_message(header_to({"SALES", "CAT"}, subject.c_str()), handle, report_mail_channel()) !=
                    MailOutcome::kQueued)
                    _exit(3);
                close_report_output();
            }
            close_all_files();
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    bool whole = false;
    const std::vector<std::string> subjects = whole_entries(read_file("EMAILANN.LOG"), &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(subjects.size(), 2u * kEach);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kEach; ++i) {
            const std::string s = pad("station " + std::to_string(c) + " message " + std::to_string(i), 60);
            EXPECT_EQ(std::count(subjects.begin(), subjects.end(), s), 1) << s;
        }
    int message_files = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("e", 0) == 0 && e.path().extension() == ".txt") ++message_files;
    // Fifty files for fifty messages show that no two messages took the same name. The queue file
    // isn't counted: its name starts with a capital E and ends in .LOG.
    EXPECT_EQ(message_files, 2 * kEach);
}

}  // namespace
