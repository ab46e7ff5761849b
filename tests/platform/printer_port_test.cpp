// Printer ports on Linux: the default LPTn.PRN file that prints add to,
// a path or a "|command" from PELLMARK_LPTn, and the status bits for a
// command that fails or stops reading, with no SIGPIPE reaching us.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/devices/output_sink.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks printer output by sending bytes through dev::OutputSink and reading back what the target
// received. print() runs one whole job, open_printer, write and close, so a test sees the outcome
// as one number and, if it asks, the count written. Ports count from 0, so port 1 is LPT2. The
// target is taken from the environment, which TearDown clears so that one test's setting does not
// reach the next.
class PrinterPort : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"PELLMARK_LPT1", "PELLMARK_LPT2", "PELLMARK_LPT3"}) unsetenv(name);
    }
    // Gives -1 when the open is refused, otherwise the status from close, which is where a
    // command's failure shows.
    static int print(int port, const std::string& bytes, size_t* stored = nullptr) {
        dev::OutputSink sink;
        if (!sink.open_printer(port)) return -1;
        const size_t n = sink.write(bytes.data(), bytes.size());
        if (stored) *stored = n;
        return sink.close();
    }
    TempDir tmp_;
};

TEST_F(PrinterPort, DefaultFileInTheCurrentDirectoryCollectsEveryPrint) {
    EXPECT_EQ(dev::printer_target(1), "LPT2.PRN");
    EXPECT_EQ(print(1, "one\r\n"), 0);
    EXPECT_EQ(print(1, "two\r\n"), 0);
    EXPECT_EQ(read_file("LPT2.PRN"), "one\r\ntwo\r\n");
    EXPECT_EQ(dev::printer_status(1), dev::kPrinterReady);
}

TEST_F(PrinterPort, PathFromTheEnvironment) {
    setenv("PELLMARK_LPT3", (tmp_.path() + "/office.prn").c_str(), 1);
    EXPECT_EQ(print(2, "\x1b@page\f"), 0);
    EXPECT_EQ(read_file("office.prn"), "\x1b@page\f");
}

TEST_F(PrinterPort, CommandGetsTheBytesOnItsInput) {
    setenv("PELLMARK_LPT1", "|cat > piped.out", 1);
    EXPECT_EQ(dev::printer_status(0), dev::kPrinterReady);
    // The explicit length 5 keeps the NUL inside the string.
    EXPECT_EQ(print(0, std::string("a\0b\r\n", 5)), 0);
    EXPECT_EQ(read_file("piped.out"), std::string("a\0b\r\n", 5));
}

TEST_F(PrinterPort, CommandThatExitsNonZeroReportsAnIoError) {
    // cat reads all the input first, so the failure comes from exit code 3 alone.
    setenv("PELLMARK_LPT1", "|cat > /dev/null; exit 3", 1);
    const int status = print(0, "text");
    EXPECT_EQ(status, dev::kPrinterFailed);
    EXPECT_TRUE(status & dev::kPrinterIoError);
}

TEST_F(PrinterPort, CommandThatStopsReadingGivesAShortWriteNotASignal) {
    setenv("PELLMARK_LPT1", "|head -c 10 > head.out", 1);
    size_t stored = 0;
    // 1 MiB is more than a pipe holds by default, so the write outlasts the reader.
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(print(0, big, &stored), dev::kPrinterFailed);
    EXPECT_LT(stored, big.size());
    EXPECT_EQ(read_file("head.out"), std::string(10, 'x'));
}

TEST_F(PrinterPort, UnwritablePlacesAreNotReady) {
    setenv("PELLMARK_LPT2", "/nonexistent-dir/x.prn", 1);
    EXPECT_EQ(dev::printer_status(1) & dev::kPrinterSelected, 0);
    EXPECT_EQ(print(1, "x"), -1);
    dev::OutputSink sink;
    EXPECT_FALSE(sink.open_printer(5));
}

}  // namespace
