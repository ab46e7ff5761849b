// The user's own program: the exchange file it is handed (its layout, mode
// 0600, its name the one argument word), the record taken back with the
// number, owner and length word put back, the file gone afterwards on
// every path, and the program started at the checked path, never through
// the command processor or from PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <string>

#include "desk/custom/custom_program.h"
#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "platform/recman/recman.h"
#include "tests/lib/forms_fixture.h"
#include "tests/platform/dos_command_fixture.h"

namespace {

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
companies:
  - {number: "100", name: "Harbour Supply", owner: "ANN "}
messages:
  0: "Press a key:"
  9999: "%s"
)yaml";

// A user's program: records its arguments, the file's mode and bytes, then
// runs `change` on the file (its name in $1).
void write_program(const std::string& path, const std::string& log, const std::string& change) {
    write_file(path, "#!/bin/sh\n"
                     "echo \"args=$#:$1\" > '" + log + "'\n"
                     "stat -c 'mode=%a' \"$1\" >> '" + log + "'\n"
                     "cp \"$1\" '" + log + ".in'\n" +
                     change + "\n");
    chmod(path.c_str(), 0755);
}

// A patch of the exchange file at a byte offset.
std::string patch(long offset, const std::string& bytes) {
    return "printf '" + bytes + "' | dd of=\"$1\" bs=1 seek=" + std::to_string(offset) +
           " conv=notrunc status=none";
}

class CustomProgram : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        ASSERT_TRUE(keyboard_use_script(""));
        RunSettings& rs = run_settings();
        rs.dos_commands_allowed = true;
        std::snprintf(rs.database_name, sizeof rs.database_name, "%-10.10s", "T");
        std::snprintf(rs.data_dir, sizeof rs.data_dir, "C:\\PM\\DATA");
        std::memset(&company_, ' ', sizeof company_);
        company_.length = kCompanyFixedLength + 6;
        std::memcpy(company_.company_number, "       100", 10);
        std::memcpy(company_.address_block.company_name, "Harbour Supply", 14);
        std::memcpy(company_.owner, "ANN ", 4);
        std::memcpy(company_.dictionary_fields, "ABCDEF", 6);
        log_ = tmp_.file("custom.log");
        program_ = std::filesystem::current_path().string() + "/CUSTOM.EXE";
    }
    unsigned char* record() { return reinterpret_cast<unsigned char*>(&company_); }
    // Exchange files left in the current directory.
    int exchange_files_left() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("KV", 0) == 0) ++n;
        return n;
    }
    CompanyRecord company_;
    std::string log_, program_;
};

TEST_F(CustomProgram, TheRecordGoesOutAndComesBackWithItsNumberAndOwnerKept) {
    // The program renames the company, takes it over for another owner and
    // gives it another number and length word.
    write_program(program_, log_,
                  patch(10 + 12, "Harbour Supplies") + "\n" + patch(10 + 2, "999       ") + "\n" +
                      patch(10 + 189, "EVE ") + "\n" + patch(10, "\\001\\000"));
    int p2 = 0;
    ASSERT_EQ(open_file(&p2, "P2.DAT", kModeNormal), 0);
    const CompanyRecord before = company_;

    run_custom_program(record(), 189);

    const std::string log = read_file(log_);
    EXPECT_NE(log.find("args=1:KV"), std::string::npos) << log;
    EXPECT_NE(log.find("mode=600"), std::string::npos) << log;
    // The file as handed over: the database name, the record, the data directory.
    const std::string in = read_file(log_ + ".in");
    const size_t n = before.length;
    ASSERT_EQ(in.size(), 10 + n + 67);
    EXPECT_EQ(in.substr(0, 10), "T         ");
    EXPECT_EQ(in.substr(10, n), std::string(reinterpret_cast<const char*>(&before), n));
    EXPECT_EQ(in.substr(10 + n), std::string("C:\\PM\\DATA") + std::string(57, '\0'));

    EXPECT_EQ(std::string(company_.address_block.company_name, 16), "Harbour Supplies");
    EXPECT_EQ(std::string(company_.company_number, 10), "       100");
    EXPECT_EQ(std::string(company_.owner, 4), "ANN ");
    EXPECT_EQ(company_.length, before.length);
    EXPECT_EQ(exchange_files_left(), 0);
    // The record manager was stopped for the program and is back, the file in its slot.
    EXPECT_FALSE(recman::engine_stopped());
    CompanyRecord stored{};
    EXPECT_EQ(read_record(p2, "       100", &stored, sizeof stored), 0);
}

TEST_F(CustomProgram, AShortenedOrMissingFileChangesOnlyWhatCameBack) {
    struct Case {
        const char* name;
        std::string change;
        std::string name_after;   // the company name afterwards
        const char* shown;        // on row 22 afterwards, or nullptr
    };
    const Case cases[] = {
        // Only the bytes read back change; the rest of the buffer stays.
        {"shortened", patch(10 + 12, "Z") + "\ntruncate -s 23 \"$1\"", "Zarbour Supply", nullptr},
        // The file is gone: the message, and the record as it was.
        {"removed", "rm \"$1\"", "Harbour Supply", "Unable to open file: 2"},
        {"untouched", "true", "Harbour Supply", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(company_.address_block.company_name, "Harbour Supply", 14);
        write_program(program_, log_, c.change);
        const CompanyRecord before = company_;
        seen_screens().clear();
        ASSERT_TRUE(keyboard_use_script(c.shown ? "Break Enter" : ""));
        run_custom_program(record(), 189);
        if (c.shown) {
            ASSERT_EQ(seen_screens().size(), 1u);
            EXPECT_NE(seen_screens()[0][22].find(c.shown), std::string::npos) << seen_screens()[0][22];
        }
        EXPECT_EQ(std::string(company_.address_block.company_name, 14), c.name_after);
        EXPECT_EQ(std::memcmp(company_.dictionary_fields, before.dictionary_fields, 6), 0);
        EXPECT_EQ(exchange_files_left(), 0);
    }
}

TEST_F(CustomProgram, TheFileGoesWhenTheDeskIsKilledMeanwhile) {
    // The desk is told to end (the terminal closed, say) while the program runs.
    write_program(program_, log_, "kill -TERM $PPID; sleep 1");
    const pid_t desk = fork();
    ASSERT_GE(desk, 0);
    if (desk == 0) {
        run_custom_program(record(), 189);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(desk, &status, 0), desk);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(read_file(log_).find("args=1:KV"), std::string::npos);
    EXPECT_EQ(exchange_files_left(), 0);
}

TEST_F(CustomProgram, OnlyTheCheckedProgramRunsAndOnlyWhenCommandsAreAllowed) {
    // A command processor that would give itself away; a "custom" on PATH.
    const std::string shell = tmp_.file("fake-shell");
    write_stand_in(shell, tmp_.file("shell.log"), 1);
    ScopedEnv comspec("COMSPEC", shell.c_str());
    std::filesystem::create_directory(tmp_.file("bin"));
    write_program(tmp_.file("bin") + "/custom", tmp_.file("path.log"), "true");
    ScopedEnv path("PATH", path_with(tmp_.file("bin")).c_str());

    // Without CUSTOM.EXE here nothing runs and no file is made.
    run_custom_program(record(), 189);
    EXPECT_EQ(read_file(tmp_.file("path.log")), "");
    EXPECT_EQ(exchange_files_left(), 0);

    write_program(program_, log_, patch(10 + 12, "Q"));
    run_settings().dos_commands_allowed = false;
    run_custom_program(record(), 189);
    EXPECT_EQ(read_file(log_), "");   // not run; the record comes back unchanged
    EXPECT_EQ(company_.address_block.company_name[0], 'H');
    EXPECT_EQ(exchange_files_left(), 0);

    run_settings().dos_commands_allowed = true;
    run_custom_program(record(), 189);
    EXPECT_NE(read_file(log_).find("args=1:KV"), std::string::npos);
    EXPECT_EQ(company_.address_block.company_name[0], 'Q');
    EXPECT_EQ(read_file(tmp_.file("shell.log")), "");
    EXPECT_EQ(read_file(tmp_.file("path.log")), "");
}

}  // namespace
