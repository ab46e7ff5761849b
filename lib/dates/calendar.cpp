// Month lengths, weekdays and today. The weekday is reckoned on the
// Gregorian calendar (the kit's operation counts from 1980; the two agree
// on every date the month-length rule gets right, 1901 to 2099).
#include "lib/dates/calendar.h"

#include <cstdio>
#include <cstring>

#include "platform/clock/clock.h"

namespace {

// Answers calendar questions on plain year, month and day numbers, keeping no state of its own;
// today comes from a refreshed clock record. day_of_year and date_is_valid both build on
// month_length, so a change there moves both, while day_of_week counts days by itself.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

CalendarDate today() {
    const KitDateTime& now = refresh_date_time();
    return {now.year, now.month, now.day};
}

void today_text(char out[9]) {
    CalendarDate t = today();
    put_date(out, t.year, t.month, t.day);
    out[8] = '\0';
}

int month_length(int year, int month) {
    // The table below must not be indexed outside 1 to 12.
    if (month < 1 || month > 12) return 31;
    if (month == 2 && year % 4 == 0) return 29;
    return kMonthDays[month - 1];
}

int day_of_week(int year, int month, int day) {
    // Days since 1970-01-01 (a Thursday) by the civil-from-days inverse.
    long y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year is shifted to round down.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Years start in March here (March 0, February 11), which puts the leap day last.
    long mp = (month + 9) % 12;
    long doy = (153 * mp + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 gives era 4 and doe 135080, so days is 0 and w is 4, Thursday.
    long days = era * 146097 + doe - 719468;
    long w = (days + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int day_of_year(int year, int month, int day) {
    // 1 March 2024 is 1 + 31 + 29 = 61.
    int days = day;
    for (int m = 1; m < month && m <= 12; ++m) days += month_length(year, m);
    return days;
}

const char* month_name(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }

const char* weekday_name(int weekday) { return weekday >= 0 && weekday <= 6 ? kWeekdayNames[weekday] : ""; }

bool date_is_valid(int year, int month, int day) {
    return year >= 1800 && year <= 2999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= month_length(year, month);
}

void put_date(char* field, int year, int month, int day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    // Copying exactly eight characters keeps snprintf's NUL out of the byte after the field.
    std::memcpy(field, text, kDateSize);
}
