// The calendar every date of the system is reckoned on: today from the
// screen kit's clock (tests fix it there), month lengths, the day of the
// week, and the test of a stored date. Dates are 8 characters YYYYMMDD.
#pragma once

#include <cstddef>

struct CalendarDate {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
};

constexpr size_t kDateSize = 8;
constexpr size_t kTimeSize = 4;

// Today, fetched fresh from the kit's date-and-time record.
CalendarDate today();

// Today as "%04d%02d%02d" (9 bytes with the NUL).
void today_text(char out[9]);

// Days in a month; February has 29 in every year divisible by 4.
int month_length(int year, int month);
// 0 Sunday .. 6 Saturday.
int day_of_week(int year, int month, int day);
// 1 January is day 1; the month lengths above.
int day_of_year(int year, int month, int day);
// The English names letters and reports print: month 1 to 12, weekday 0
// (Sunday) to 6; "" outside those ranges.
const char* month_name(int month);
const char* weekday_name(int weekday);
// A date that can be stored: year 1800 to 2999, month 1 to 12, the day
// within its month.
bool date_is_valid(int year, int month, int day);

// Writes "%04d%02d%02d" into the first 8 characters of field (no NUL).
void put_date(char* field, int year, int month, int day);
