// Report date styles: each letter's text, the listing's narrower set, a
// blank date and the national order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "reports/field_format.h"

namespace {

std::string styled(const char* date, char style, bool listing = false) {
    char out[kFieldTextSize];
    format_report_date(date, style, listing, out);
    return out;
}

TEST(ReportDates, EachStyleHasItsForm) {
    unsetenv("EURODATE");
    const struct {
        char style;
        bool listing;
        const char* text;
    } cases[] = {
        {'A', false, "January 5, 1991"}, {'B', false, "Saturday, January 5, 1991"},
        {'C', false, "Saturday"},        {'D', false, "January 1991"},
        {'E', false, "1991"},            {'F', false, "01/05/1991"},
        {'G', false, "01/05"},           {0, false, "01/05/91"},
        {'Z', false, "01/05/91"},        {'G', true, "01/05/1991"},
        {0, true, "01/05/1991"},         {'D', true, "January 1991"},
    };
    for (const auto& c : cases) EXPECT_EQ(styled("19910105", c.style, c.listing), c.text) << c.style << c.listing;
    EXPECT_EQ(styled("      05", 'A'), "");
    // The desk's reports: no comma after the weekday, empty only when all
    // eight characters are blank.
    char out[kFieldTextSize];
    format_report_date("19910105", 'B', false, out, kDeskReport);
    EXPECT_STREQ(out, "Saturday January 5, 1991");
    format_report_date("      05", 0, false, out, kDeskReport);
    EXPECT_STRNE(out, "");
    format_report_date("        ", 0, false, out, kDeskReport);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(styled("19911305", 'A'), "13/05/91");   // no month name to give: the short form
    setenv("EURODATE", "1", 1);
    EXPECT_EQ(styled("19910105", 0), "05/01/91");
    EXPECT_EQ(styled("19910105", 'G'), "01/05");
    unsetenv("EURODATE");
}

}  // namespace
