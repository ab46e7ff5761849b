// The report output channel on a file and on the screen, byte for byte:
// the opening and closing control strings, line ends, translation of
// characters 128 to 169 on a copy, ">>" appending, refused system file
// names, a full disk, and pages of 17 rows with a key wait.
#include "tests/lib/output_fixture.h"

namespace {

class OutputChannel : public OutputTest {
protected:
    // Each string is given a visible mark, so the expected files show the order of sending: 23, 5
    // and 9 at the open, 1 after each line, then 0 and 23 again at the close. The base set-up
    // comes first because it resets the settings.
    void SetUp() override {
        OutputTest::SetUp();
        set_string(23, "<R>");
        set_string(5, "<5>");
        set_string(9, "<9>");
        set_string(0, "\f");
        set_string(1, "\r\n");
    }
    // The assertion leaves only this helper when the open fails; the calling test goes on and
    // fails at its own checks.
    static void print_report(const char* line) {
        ASSERT_EQ(open_report_output(), 0);
        output_line(line);
        close_report_output();
    }
};

TEST_F(OutputChannel, FileGetsControlStringsTranslatedTextAndDosLineEnds) {
    // The table is indexed from character 128, so character 130 (0x82) is entry 2 and prints as
    // 101, 'e'. Character 131 keeps the fixture's '?'.
    printer_translation().codes[130 - 128] = 101;
    choose_file("REPORT.TXT");
    // A writable array is used so that a translation done in place would show in the comparison at
    // the end.
    char line[] = "Caf\x82 \x83 ok";
    ASSERT_EQ(open_report_output(), 0);
    output_text("A");
    output_line(line);
    send_printer_string(3);   // an empty string sends nothing
    output_line("end");
    EXPECT_EQ(close_report_output(), 0);
    EXPECT_EQ(read_file("REPORT.TXT"), "<R><5><9>ACafe ? ok\r\nend\r\n\f<R>");
    EXPECT_STREQ(line, "Caf\x82 \x83 ok");   // the caller's text is untouched
}

TEST_F(OutputChannel, DoubleArrowAppendsAndAPlainNameReplaces) {
    write_file("REPORT.TXT", "old\r\n");
    choose_file("REPORT.TXT>>");
    print_report("one");
    // Appending keeps the old bytes but still sends the whole set of opening strings, so every
    // appended report starts with its own reset.
    EXPECT_EQ(read_file("REPORT.TXT"), "old\r\n<R><5><9>one\r\n\f<R>");
    // The arrows may also stand before the name, and blanks around either part are dropped; the
    // same file grows again.
    choose_file("  >> REPORT.TXT ");
    print_report("two");
    EXPECT_EQ(read_file("REPORT.TXT"), "old\r\n<R><5><9>one\r\n\f<R><R><5><9>two\r\n\f<R>");
    choose_file("REPORT.TXT");
    print_report("three");
    EXPECT_EQ(read_file("REPORT.TXT"), "<R><5><9>three\r\n\f<R>");
}

TEST_F(OutputChannel, AppendIsAFlagOfTheOutputForOneOpen) {
    write_file("REPORT.TXT", "old\r\n");
    choose_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT");   // 30 characters: no room for ">>"
    write_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT", "old\r\n");
    // The flag must be set before the open, which uses it up. The name in the settings is not
    // changed by it.
    append_report_output(true);
    print_report("one");
    EXPECT_EQ(read_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT"), "old\r\n<R><5><9>one\r\n\f<R>");
    print_report("two");   // the flag held for that open alone
    EXPECT_EQ(read_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT"), "<R><5><9>two\r\n\f<R>");
}

// A run cut off goes on at the length noted with its progress: what
// followed it is cut off, the opening strings are not sent again, and
// held lines count once written out.
TEST_F(OutputChannel, ResumingCutsTheFileBackToItsNotedLength) {
    choose_file("REPORT.TXT");
    ASSERT_EQ(open_report_output(), 0);
    // With holding on, lines may wait in memory, so the length read below has to account for them.
    hold_report_output(true);
    output_line("one");
    const int64_t noted = report_output_length();
    // The three opening strings take 9 bytes, "one" takes 3 and its line end 2, which makes 14.
    EXPECT_EQ(noted, 14);
    output_line("lost in the kill");
    EXPECT_EQ(flush_report_output(), 0);
    close_report_output();
    // Both spellings of the name must give the same file: a resume overrides the plain name's
    // replacing as well as the arrows' appending.
    for (const char* name : {"REPORT.TXT", "REPORT.TXT>>"}) {
        // The file is written anew in each pass because the report printed in the pass before has
        // changed it.
        write_file("REPORT.TXT", "<R><5><9>one\r\nlost in the kill\r\n");
        choose_file(name);
        // The noted length must be handed over before the open. Byte 14 lies just after the first
        // line end, so "two" takes the place of the lost line.
        resume_report_output_at(noted);
        print_report("two");
        EXPECT_EQ(read_file("REPORT.TXT"), "<R><5><9>one\r\ntwo\r\n\f<R>") << name;
    }
    // Nothing noted yet and no file: made as at the start.
    std::filesystem::remove("REPORT.TXT");
    resume_report_output_at(0);
    print_report("three");
    // Even at length 0 the output counts as resumed, so the opening strings are missing and the
    // file begins with the line itself. The closing strings are sent as usual.
    EXPECT_EQ(read_file("REPORT.TXT"), "three\r\n\f<R>");
    run_settings().output.destination = kToScreen;
    // The screen has no length to come back to, and -1 keeps that apart from an empty file's 0.
    EXPECT_EQ(report_output_length(), -1);
}

TEST_F(OutputChannel, AFileShorterThanNotedIsNotGoneOnWith) {
    write_file("REPORT.TXT", "short");
    choose_file("REPORT.TXT");
    // The file has 5 bytes and 100 were noted. Stretching it would leave a gap in the report, so
    // the open is refused and the file stays as it is.
    resume_report_output_at(100);
    // "Break" stores the screen while the message is up, and Enter then answers it.
    with_keys("Break Enter", [] { EXPECT_EQ(open_report_output(), 1); });
    ASSERT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][22].find("shorter"), std::string::npos);
    EXPECT_EQ(read_file("REPORT.TXT"), "short");
    // The failed open has used up the resume request, so this one replaces the file and sends the
    // opening strings.
    print_report("fresh");   // the next open is a plain one again
    EXPECT_EQ(read_file("REPORT.TXT"), "<R><5><9>fresh\r\n\f<R>");
}

// A file that cannot be opened, fresh or on a resume, is named with the reason.
TEST_F(OutputChannel, AFileThatCannotBeOpenedIsNamedWithItsReason) {
    // -1 stands for a plain open in this loop and is not passed on; 0 asks for a resume from the
    // start. Both ways must lead to the same message.
    for (const int64_t resume_at : {int64_t{-1}, int64_t{0}}) {
        // Screens pile up across passes, so the list is emptied for the count of one below to
        // hold.
        seen_screens().clear();
        choose_file("NODIR\\REPORT.TXT");
        if (resume_at >= 0) resume_report_output_at(resume_at);
        with_keys("Break Enter", [] { EXPECT_EQ(open_report_output(), 1); });
        ASSERT_EQ(seen_screens().size(), 1u) << resume_at;
        EXPECT_NE(seen_screens()[0][22].find("NODIR\\REPORT.TXT cannot be opened: No such file"), std::string::npos)
            << seen_screens()[0][22];
    }
}

TEST_F(OutputChannel, SystemFileNamesAreRefusedWithMessage490) {
    // The names vary in case, directory, drive and arrows, because the check must see through all
    // of these. Blank and empty names are refused with the same message.
    for (const char* name : {"P1.DAT", "parm.sys", "DEMO\\P4.DAT", "C:\\PM\\CP6.DAT", "UPPER.ALT", "printer.drv",
                             "ANNP8.SRT", "EMAILANN.LOG>>", "EMAIL.LOG", "VOLUME.SYS", "  ", ""}) {
        seen_screens().clear();
        choose_file(name);
        // PARM.SYS is compared before and after, since the refusal has to come before the open
        // could cut the file to nothing.
        const std::string before = read_file("PARM.SYS");
        with_keys("Break Enter", [] { EXPECT_EQ(open_report_output(), 1); });
        ASSERT_EQ(seen_screens().size(), 1u) << name;
        EXPECT_NE(seen_screens()[0][22].find("Please type a file name"), std::string::npos) << name;
        EXPECT_EQ(read_file("PARM.SYS"), before);
    }
    // These come close to system names but differ in extension or number, which shows that the
    // check compares whole names and not just their beginnings.
    for (const char* name : {"REPORT.TXT", "P1.TXT", "SYSTEM.LST", "P10.DAT"}) EXPECT_FALSE(report_file_refused(name)) << name;
}

TEST_F(OutputChannel, AFullDiskStopsTheReportWithMessage499) {
    // On Linux this device opens normally and fails each write for lack of space, so the error
    // comes up after a successful open.
    choose_file("/dev/full");
    int closed = 0;
    // The script answers a single message. If the second line or the close asked again, the count
    // of one screen below would not hold.
    with_keys("Break Enter", [&closed] {
        ASSERT_EQ(open_report_output(), 0);
        output_line("never");
        output_line("skipped");
        closed = close_report_output();
    });
    EXPECT_EQ(closed, 1);   // the close tells that not everything went out
    EXPECT_EQ(seen_screens().size(), 1u);
    EXPECT_NE(seen_screens()[0][22].find("Disk full"), std::string::npos);
    EXPECT_TRUE(run_settings().output_aborted);
    EXPECT_TRUE(run_settings().report_aborted);
}

TEST_F(OutputChannel, ScreenPagesHoldRowsFourToTwentyAndWaitForAKey) {
    RunSettings& rs = run_settings();
    rs.output.destination = kToScreen;
    rs.data_colour = 14;
    // The index is the line number, so entry 0 stays unused and 18 lines need 19 entries.
    uint16_t keys_back[19] = {};
    with_keys("Break \"x\" Break Enter", [&] {
        ASSERT_EQ(open_report_output(), 0);
        // Seventeen lines fill rows 4 to 20. The eighteenth has to start a new page, which shows
        // that the first one was cleared.
        for (int i = 1; i <= 18; ++i) {
            output_text(("line " + std::to_string(i)).c_str());
            // String 1 is the line end. It returns the key typed when it completes a page and 0
            // otherwise, so entry 17 gets the 'x' and entry 16 stays 0.
            keys_back[i] = send_printer_string(1);
        }
        output_text(std::string(100, 'w').c_str());
        close_report_output();
    });
    ASSERT_EQ(seen_screens().size(), 2u);
    const auto& page = seen_screens()[0];
    for (int i = 1; i <= 17; ++i) EXPECT_EQ(page[3 + i].substr(0, 10), " line " + std::to_string(i) + std::string(i < 10 ? 3 : 2, ' ')) << i;
    EXPECT_NE(page[22].find("Next page"), std::string::npos);
    EXPECT_EQ(keys_back[17], 'x');
    EXPECT_EQ(keys_back[16], 0);
    const auto& last = seen_screens()[1];
    EXPECT_EQ(last[4].substr(0, 8), " line 18");
    EXPECT_EQ(last[5], " " + std::string(78, 'w') + " ");   // cut at column 78
    EXPECT_EQ(last[6].substr(1, 10), std::string(10, ' '));
    EXPECT_NE(last[22].find("End of report"), std::string::npos);
    // The low four bits of the attribute are the foreground colour, which comes from the data
    // colour set above.
    EXPECT_EQ(screen_attr(4, 1) & 0x0F, 14);
}

TEST_F(OutputChannel, PageEndStringOnTheScreenAsksAtOnce) {
    run_settings().output.destination = kToScreen;
    with_keys("Break Esc", [] {
        ASSERT_EQ(open_report_output(), 0);
        output_line("only");
        // The page end does not wait for 17 rows. It asks after a single line and hands the key
        // back, 27 for Esc, so the caller can stop.
        EXPECT_EQ(send_printer_string(0), 27);
    });
    EXPECT_EQ(seen_screens()[0][4].substr(0, 5), " only");
    // The row is blank again once the key is taken, ready for the next page.
    EXPECT_EQ(screen_text(4, 1, 4), "    ");
}

TEST_F(OutputChannel, NoDestinationOpensNothing) {
    run_settings().output.destination = kNoDestination;
    // The open reports success, so callers need no special case; their lines simply go nowhere.
    EXPECT_EQ(open_report_output(), 0);
    output_line("nowhere");
    close_report_output();
    EXPECT_FALSE(std::filesystem::exists("LPT1.PRN"));
}

}  // namespace

namespace {

TEST_F(OutputChannel, PrinterDrvGivesCodesForCharactersInItsRangeOnly) {
    // Each line is a raw character, an equals sign and a decimal code. The mix has a line without
    // an equals sign, an empty code, a line ended by a bare newline and a last line with no end at
    // all; none of them may disturb the lines around it.
    write_file("printer.drv", "\x82=101\r\n\x81=0\r\nbad line\r\n\xa4=110\n\x7f=65\r\n\xaa=66\r\n\x83=\r\n\x84=97");
    load_printer_translation();
    EXPECT_EQ(translate_for_printer(0x82), 101);
    EXPECT_EQ(translate_for_printer(0xa4), 110);
    EXPECT_EQ(translate_for_printer(0x84), 97);
    EXPECT_EQ(translate_for_printer(0x81), '?');   // code 0 is no translation
    EXPECT_EQ(translate_for_printer(0x83), '?');
    // 0x7f is 127 and 0xaa is 170, one step outside each end of the range, so their entries in the
    // file are ignored.
    EXPECT_EQ(translate_for_printer(0x7f), 0x7f);  // outside 128-169: sent as it is
    EXPECT_EQ(translate_for_printer(0xaa), 0xaa);
    std::filesystem::remove("printer.drv");
    load_printer_translation();                    // a missing file changes nothing
    EXPECT_EQ(translate_for_printer(0x82), 101);
}

TEST(OutputSampleBuilder, WritesPrinterDrvAsTheLoaderReadsIt) {
    TempDir tmp;
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build("printer_translation: {130: 101, 164: 110}\n", "db", &errors), 0);
    // The keys 130 and 164 come out as the single bytes 0x82 and 0xa4, while the codes are written
    // as decimal digits.
    EXPECT_EQ(read_file("db/printer.drv"), "\x82=101\r\n\xa4=110\r\n");
}

}  // namespace
