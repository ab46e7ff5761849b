// Resolving relative dates: the offset arithmetic and the weekend rule.
#include "lib/dates/relative_dates.h"

#include <cctype>
#include <cstring>

#include "lib/dates/calendar.h"

namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Brings any month count into 1 to 12 and carries whole years: month 14 gives shift 1, so month 2
// of the next year.
void normalise_month(int& year, int& month) {
    // Whole years first, so large offsets cost no loop.
    int shift = (month - 1) / 12;
    // Division truncates towards zero, so the line above would give shift 0 for month 0. Counting
    // from 12 makes month 0 December of the year before (shift -1) and month -12 December two
    // years back.
    if (month < 1) shift = -((12 - month) / 12);
    year += shift;
    month -= shift * 12;
}

// Keeps the day inside its month by stepping months; false when the
// result left the supported years (it then stands at the nearer end).
bool normalise_day(int& year, int& month, int& day) {
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        // The month is stepped back first because the days borrowed are those of the month
        // entered: day 0 of March becomes the last day of February.
        day += month_length(year, month);
        if (year < kFirstYear) break;
    }
    while (day > month_length(year, month)) {
        day -= month_length(year, month);
        if (++month > 12) {
            month = 1;
            ++year;
        }
        if (year > kLastYear) break;
    }
    if (year < kFirstYear) {
        year = kFirstYear, month = 1, day = 1;
        return false;
    }
    if (year > kLastYear) {
        year = kLastYear, month = 12, day = 31;
        return false;
    }
    return true;
}

}  // namespace

bool is_relative_date(const char* date) { return std::memchr(date, '~', kDateSize) != nullptr; }

// A tilde is neither blank nor digit, so "~~" reads as 0, and so does "~5"; "-3" reads as -3.
int read_signed_part(const char* text, int n) {
    int i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    int sign = 1;
    if (i < n && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
    int value = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) value = value * 10 + (text[i++] - '0');
    return sign * value;
}

void relative_date_offsets(const char* date, int16_t offsets[3]) {
    offsets[0] = static_cast<int16_t>(read_signed_part(date, 4));
    offsets[1] = static_cast<int16_t>(read_signed_part(date + 4, 2));
    offsets[2] = static_cast<int16_t>(read_signed_part(date + 6, 2));
}

void date_from_today(char* text, char* field, int16_t offsets[3]) {
    // Taken before the offsets are overwritten below; a day offset of 0 counts as forward.
    const int direction = offsets[2] < 0 ? -1 : 1;
    CalendarDate t = today();
    int year = t.year + offsets[0];
    int month = t.month + offsets[1];
    // The day is not cut to the new month's length: 31 January plus one month is day 31 of
    // February, which normalise_day carries into March.
    int day = t.day + offsets[2];
    normalise_month(year, month);
    bool inside = normalise_day(year, month, day);
    // From a Monday, day offset -1 lands on Sunday and steps back to Friday. A date stopped at the
    // end of the year range is kept without a weekday check.
    while (inside) {
        int w = day_of_week(year, month, day);
        if (w != 0 && w != 6) break;
        day += direction;
        inside = normalise_day(year, month, day);
    }
    char out[9];
    put_date(out, year, month, day);
    out[8] = '\0';
    if (text) std::memcpy(text, out, sizeof out);
    if (field) std::memcpy(field, out, kDateSize);
    // The caller's array now holds an absolute date, so it must not be passed in again as offsets.
    offsets[0] = static_cast<int16_t>(year);
    offsets[1] = static_cast<int16_t>(month);
    offsets[2] = static_cast<int16_t>(day);
}

void resolve_default_date(char* date) {
    if (!is_relative_date(date)) return;
    int16_t offsets[3];
    relative_date_offsets(date, offsets);
    // Answered here because date_from_today would move a weekend today on to Monday.
    if (offsets[0] == 0 && offsets[1] == 0 && offsets[2] == 0) {
        char text[9];
        today_text(text);
        std::memcpy(date, text, kDateSize);
        return;
    }
    char text[9];
    date_from_today(text, date, offsets);
}
