// Report output to a printer port: the bytes a printer command receives,
// a printer that fails in the middle of a report (reported, the report
// stops, nothing more is sent), a command that fails at the end, and the
// status check before printing (messages 41 and 43, Esc gives up).
#include <cstdlib>

#include "tests/lib/output_fixture.h"

namespace {

class OutputPrinter : public OutputTest {
protected:
    // Strings 5 and 9 stay empty here, so a report opens with string 23 alone. Destination '1' is
    // the first printer port, which the tests direct through PELLMARK_LPT1.
    void SetUp() override {
        OutputTest::SetUp();
        OutputSettings& out = run_settings().output;
        out.destination = '1';
        set_string(23, "\x1b@");
        set_string(0, "\f");
        set_string(1, "\r\n");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the setting must not reach the next
        // test.
        unsetenv("PELLMARK_LPT1");
        OutputTest::TearDown();
    }
};

TEST_F(OutputPrinter, CommandPortGetsTheReportWithTranslation) {
    // A leading bar makes the rest a command that receives the report as its input. It must be set
    // before the open.
    setenv("PELLMARK_LPT1", "|cat > printed.out", 1);
    printer_translation().codes[164 - 128] = 'n';
    ASSERT_EQ(open_report_output(), 0);
    // The literal is split because a hex escape takes every hex digit after it, and the following
    // 'a' would be read as part of the number.
    output_line("Espa\xa4" "a");
    close_report_output();
    EXPECT_FALSE(run_settings().report_aborted);
    // The file can be compared right after the close, which therefore has to wait until the
    // command has finished.
    EXPECT_EQ(read_file("printed.out"), "\x1b@Espana\r\n\f\x1b@");
}

TEST_F(OutputPrinter, PrinterThatFailsMidReportIsReportedAndTheReportStops) {
    // The command reads five bytes and ends: the two of the opening string and three of the text.
    setenv("PELLMARK_LPT1", "|head -c 5 > head.out", 1);
    with_keys("Break Esc", [] {
        ASSERT_EQ(open_report_output(), 0);
        // One mebibyte is more than a pipe normally holds, so the write cannot finish into the
        // pipe's buffer and must notice that the reader has gone.
        output_line(std::string(1 << 20, 'x').c_str());
        output_line("after");
        // After the failure the page end returns 0 without asking or sending, and the script has
        // no further key for it.
        EXPECT_EQ(send_printer_string(0), 0);
        close_report_output();
    });
    ASSERT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][22].find("Printer I/O error"), std::string::npos);
    EXPECT_TRUE(run_settings().output_aborted);
    EXPECT_TRUE(run_settings().report_aborted);
    EXPECT_EQ(read_file("head.out"), "\x1b@xxx");
}

TEST_F(OutputPrinter, CommandThatFailsAtTheEndIsReported) {
    // The command takes all the text, so no write fails. Its exit status is the only sign of
    // trouble, and that is known only at the close.
    setenv("PELLMARK_LPT1", "|cat > /dev/null; exit 1", 1);
    int closed = 0;
    with_keys("Break Enter", [&closed] {
        ASSERT_EQ(open_report_output(), 0);
        output_line("text");
        closed = close_report_output();
    });
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][22].find("Printer I/O error"), std::string::npos);
    EXPECT_TRUE(run_settings().report_aborted);
}

TEST_F(OutputPrinter, ReadyCheckOnlyForPrinterTypeOne) {
    setenv("PELLMARK_LPT1", "/nonexistent-dir/lpt1", 1);
    run_settings().output.printer_type = ' ';
    // For any type but '1' the port is not tried at all, so the unusable path does no harm.
    EXPECT_EQ(check_printer_ready(), 0);
    run_settings().output.printer_type = '1';
    // Enter tries the port again and brings the same message back; Esc gives up and returns 27.
    with_keys("Break Enter Break Esc", [] { EXPECT_EQ(check_printer_ready(), 27); });
    ASSERT_EQ(seen_screens().size(), 2u);
    EXPECT_NE(seen_screens()[1][22].find("Not selected"), std::string::npos);
    setenv("PELLMARK_LPT1", "lpt1.prn", 1);
    EXPECT_EQ(check_printer_ready(), 0);
}

}  // namespace
