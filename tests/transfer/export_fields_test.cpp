// The export's field writer and value formats: the ACD number and text
// forms (quotes doubled, blanks cut), FFF's raw widths, and values by type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dictionary/field_types.h"
#include "transfer/export_fields.h"

namespace {

std::string acd(const std::string& value, bool number, bool first = false) {
    std::string out;
    ExportLine line{ExportFormat::kAcd, &out, first};
    put_export_field(line, value, number);
    return out;
}

TEST(ExportFieldWriter, AcdFormsByTheValue) {
    struct Case {
        const char* value;
        bool number;
        const char* written;
    } cases[] = {
        {"   ", false, ",\"\""},                       // blank text: two quotes
        {"   ", true, ","},                            // blank number: the separator alone
        {"  12.50 \x01", true, ",12.50"},              // blanks and control characters cut
        {"  Ames  ", false, ",\"  Ames\""},            // leading blanks of a text stay
        {"Hale \"Q\", Inc", false, ",\"Hale \"\"Q\"\", Inc\""},   // an inner quote doubled
    };
    for (const Case& c : cases) EXPECT_EQ(acd(c.value, c.number), c.written) << c.value;
    EXPECT_EQ(acd("X", false, true), "\"X\"");      // a record line without its tag: no separator
}

TEST(ExportFieldWriter, FffWritesTheValueAtItsWidth) {
    std::string out;
    ExportLine line{ExportFormat::kFff, &out, false};
    put_export_field(line, "  12 ", true);
    put_export_field(line, "A\"B ", false);
    EXPECT_EQ(out, "  12 A\"B ");
}

std::string formatted(const void* value, int type, int length, int decimals, bool cap = true) {
    ExportValueForm form;
    form.type = type;
    form.length = length;
    form.decimals = decimals;
    form.cap_numbers = cap;
    std::string out;
    format_export_value(out, static_cast<const unsigned char*>(value), form);
    return out;
}

TEST(ExportValues, EachTypeHasItsForm) {
    const double big = 3000000000.0, small = -12.5;
    EXPECT_EQ(formatted(&big, kDollar, 8, 2), "****************");
    EXPECT_EQ(formatted(&big, kDollar, 8, 2, false), "   3000000000.00");   // the company export
    EXPECT_EQ(formatted(&small, kNumeric, 8, 1), "           -12.5");
    EXPECT_EQ(formatted("19950306", kDate, 8, 0), "03061995");
    EXPECT_EQ(formatted("1230", kTime, 4, 0), "1230");
    EXPECT_EQ(formatted("AB\0\0", kAlpha, 4, 0), "  AB");                 // "%*.*s" stops at a zero byte
    unsetenv("EUROPHON");
    EXPECT_EQ(formatted("2075550142          ", kPhone, 20, 0), "2075550142");
    setenv("EUROPHON", "1", 1);
    EXPECT_EQ(formatted("+44 20 7946 0000    ", kPhone, 20, 0), "+44 20 7946 0000    ");
    unsetenv("EUROPHON");
}

}  // namespace
