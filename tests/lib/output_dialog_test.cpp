// The printer set-up ("PRINTR") and mail header ("EMAIL ") forms driven by
// keys: the destination leading the editing, the port's default printer,
// the printer record's strings, the choice stored per user and kind, a
// missing printer record (44) and a refused file name (490), and the mail
// header's F2 and F9. The forms are the demo's own.
#include "lib/mail/mail_queue.h"
#include "lib/output/printer_setup.h"
#include "lib/records/record_io.h"
#include "platform/keyboard/key_codes.h"
#include "tests/lib/output_fixture.h"

namespace {

// The port default names printer 1, which is LASER, so choosing port 1 fills in that code. Only
// BOB has a stored choice, and only for kind 2; ANN, the fixture's user, starts without one.
const char* kDialogFixture = R"yaml(
---
system_parameters:
  default_printers: [LASER, "", ""]
port_defaults: [1]
printers:
  - {code: LASER, description: "Laser", type: "1", strings: {0: "\f", 1: "\r\n", 23: "<R>"}}
printer_choices:
  - user: BOB
    kinds: {2: {destination: F, file: "WEEKLY.TXT>>", printer: LASER}}
email:
  header: {recipients: [SALES], subject: "Last one"}
)yaml";

class OutputDialog : public OutputTest {
protected:
    // The form block is set after the base set-up, which resets the settings and would drop the
    // pointer.
    void SetUp() override {
        OutputTest::SetUp();
        run_settings().form_block = block_;
    }
    void TearDown() override {
        // The block is a member of the test object while the settings outlive it, so the pointer
        // is taken back before the object goes.
        run_settings().form_block = nullptr;
        OutputTest::TearDown();
    }
    // Three YAML documents are joined with "---" lines: the shared messages and address book, the
    // demo's forms, and this test's printers and choices. The dialog fixture brings its own
    // separator.
    std::string fixture() const override {
        return std::string(kOutputFixture) + "\n---\n" +
               read_file(std::string(PELLMARK_SOURCE_DIR) + "/tools/sampledb/demo/56-output-forms.yaml") +
               kDialogFixture;
    }
    // The record key is "p", the user code and "xxx". The helper returns a value, so it can use
    // only EXPECT checks, and the handle it opens is left for close_all_files in the tear-down.
    static PrinterChoiceRecord stored_choices(const char* user) {
        PrinterChoiceRecord r{};
        int handle = 0;
        EXPECT_EQ(open_file(&handle, "PARM.SYS", kModeReadOnly) >= 0 ? 0 : 1, 0);
        EXPECT_EQ(read_stored(handle, KeyText(std::string("p") + user + "xxx"), &r, sizeof r), 0);
        return r;
    }
    unsigned char block_[4232] = {};
};

TEST_F(OutputDialog, ScreenSetsFormFeedAndLineEndAndIsStoredForTheKind) {
    // "S" fills the destination field, Enter leaves it and F9 accepts the form. The argument 3 is
    // the kind under which the choice is stored.
    with_keys("\"S\" Enter F9", [] { EXPECT_EQ(printer_setup_dialog(3), keys::kF9); });
    const OutputSettings& out = run_settings().output;
    EXPECT_EQ(out.destination, kToScreen);
    EXPECT_STREQ(out.control_strings[0], "\f");
    EXPECT_STREQ(out.control_strings[1], "\r\n");
    const PrinterChoiceRecord r = stored_choices("ANN");
    EXPECT_EQ(r.length, 1120);
    EXPECT_EQ(r.choices[3][0], 'S');
    // Storing one kind leaves the other kinds of the same record empty.
    EXPECT_EQ(r.choices[2][0], '\0');
}

TEST_F(OutputDialog, PortFillsItsDefaultPrinterAndF9LoadsItsStrings) {
    with_keys("\"1\" Enter F9", [] { EXPECT_EQ(printer_setup_dialog(0), keys::kF9); });
    const OutputSettings& out = run_settings().output;
    EXPECT_EQ(out.destination, '1');
    // The script types only the port, so the printer code must have come from the port's default.
    EXPECT_EQ(std::string(out.printer_code, 6), "LASER ");
    EXPECT_EQ(out.printer_type, '1');
    EXPECT_STREQ(out.control_strings[23], "<R>");
    // The stored choice starts with the destination character, followed by the six-character
    // printer code padded with a blank.
    EXPECT_EQ(std::string(stored_choices("ANN").choices[0], 7), std::string("1LASER ", 7));
}

TEST_F(OutputDialog, MissingPrinterRecordAndSystemFileNameKeepTheUserEditing) {
    // The first F9 fails on the unknown printer, and Home returns to the destination to choose a
    // file instead. The second F9 fails on the file name. After each message editing goes on, and
    // Esc at last leaves the form.
    with_keys("\"2\" \"NOPE\" Enter F9 Break Enter Home \"F\" \"PARM.SYS\" Up \"LASER\" F9 Break Enter Esc",
              [] { EXPECT_EQ(printer_setup_dialog(0), keys::kEsc); });
    ASSERT_EQ(seen_screens().size(), 2u);
    EXPECT_NE(seen_screens()[0][22].find("No printer NOPE"), std::string::npos);
    EXPECT_NE(seen_screens()[1][22].find("Please type a file name"), std::string::npos);
    EXPECT_EQ(run_settings().output.destination, kNoDestination);   // Esc leaves it as it was
    int handle = 0;
    open_file(&handle, "PARM.SYS", kModeReadOnly);
    PrinterChoiceRecord r{};
    // Neither refused F9 may store a choice: where other tests read ANN's record with 0, the read
    // gives 4 here.
    EXPECT_EQ(read_stored(handle, KeyText("pANNxxx"), &r, sizeof r), 4);
}

TEST_F(OutputDialog, SavedChoiceOfTheKindComesUpFirst) {
    // The user code is four characters padded with a blank and has no terminator, hence the copy
    // of exactly four bytes.
    std::memcpy(run_settings().user_code, "BOB ", 4);
    // F9 alone accepts what the form came up with, so every value checked below comes from BOB's
    // stored choice or from the printer record.
    with_keys("F9", [] { EXPECT_EQ(printer_setup_dialog(2), keys::kF9); });
    const OutputSettings& out = run_settings().output;
    EXPECT_EQ(out.destination, kToFile);
    EXPECT_EQ(std::string(out.file_name, 12), "WEEKLY.TXT>>");
    EXPECT_STREQ(out.control_strings[23], "<R>");
}

TEST_F(OutputDialog, MailFormClearsWithF2AndSendsWithF9) {
    run_settings().output.destination = kToMail;
    // The mail form is shown from within the open. F2 empties the header left from last time, so
    // CAT becomes the only recipient.
    with_keys("F2 \"CAT\" F9", [] { EXPECT_EQ(open_report_output(), 0); });
    output_line("text");
    close_report_output();
    const std::string queue = read_file("EMAILANN.LOG");
    EXPECT_NE(queue.find("DCAT    Cat Vale"), std::string::npos);
    // ANN belongs to SALES, the last recipient, so her line in the queue would mean that F2 had
    // not cleared the field. The blank subject below shows the same for "Last one".
    EXPECT_EQ(queue.find("DANN"), std::string::npos);
    EXPECT_NE(queue.find("S" + std::string(60, ' ')), std::string::npos);
}

TEST_F(OutputDialog, MailFormShowsTheLastHeaderAndEscAborts) {
    run_settings().output.destination = kToMail;
    // The script captures the form before Esc leaves it. Esc makes the open fail, so no report may
    // be written after it.
    with_keys("Break Esc", [] { EXPECT_EQ(open_report_output(), 1); });
    ASSERT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][6].find("SALES"), std::string::npos);
    EXPECT_NE(seen_screens()[0][9].find("Last one"), std::string::npos);
    EXPECT_TRUE(run_settings().report_aborted);
}

}  // namespace

TEST_F(OutputDialog, ACallersReadOnlyParmStaysUsableInItsSlotAfterTheDialog) {
    int parm = 0;
    ASSERT_EQ(open_file(&parm, "PARM.SYS", kModeReadOnly), 0);
    // The dialog has to write its choice to PARM.SYS while this test still holds the file open for
    // reading only.
    with_keys("\"S\" Enter F9", [] { EXPECT_EQ(printer_setup_dialog(3), keys::kF9); });
    const FileControlBlock* block = file_block(parm);
    ASSERT_NE(block, nullptr);
    // The same handle must still be open in its old mode, because the caller goes on using it
    // without knowing of the dialog.
    EXPECT_EQ(block->open_mode, kModeReadOnly);
    PrinterChoiceRecord r{};
    EXPECT_EQ(read_stored(parm, KeyText("pANNxxx"), &r, sizeof r), 0);
    // The read through the old handle finds the choice just stored, so the caller does not see
    // outdated contents.
    EXPECT_EQ(r.choices[3][0], 'S');
    EXPECT_EQ(close_file(parm), 0);
}
