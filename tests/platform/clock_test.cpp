// The clock's date-and-time record: read again only when the second has
// passed, and then whole (date, weekday and clock text together).
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/clock/clock.h"

namespace {

int64_t g_epoch = 0;
int64_t fake_epoch() { return g_epoch; }

struct Shown {
    int day;
    int weekday;
    std::string text;
};

Shown refreshed() {
    const KitDateTime& now = refresh_date_time();
    return {now.day, now.weekday, now.time_text};
}

TEST(Clock, RecordFollowsTheSecondAcrossMidnightAndBack) {
    set_epoch_source(fake_epoch);
    g_epoch = local_epoch(1994, 3, 7, 23, 59, 59);   // a Monday
    const Shown before = refreshed();
    EXPECT_EQ(before.day, 7);
    EXPECT_EQ(before.weekday, 1);
    EXPECT_EQ(before.text, "11:59:59pm");
    EXPECT_EQ(refreshed().text, before.text);   // the same second read again
    g_epoch += 1;
    const Shown after = refreshed();
    EXPECT_EQ(after.day, 8);
    EXPECT_EQ(after.weekday, 2);
    EXPECT_EQ(after.text, "12:00:00am");
    EXPECT_STREQ(current_date_time().weekday_name, "Tuesday");
    g_epoch -= 1;   // a clock set back is followed too
    EXPECT_EQ(refreshed().day, 7);
    set_epoch_source(nullptr);
    EXPECT_NE(refresh_date_time().year, 1994);   // the system clock again, not the replaced one
}

}  // namespace
