// The date editor: month, day and year typed as three parts (day first
// with EURODATE), relative dates kept relative, two-digit years given a
// century, offsets from today, and a date that must exist.
#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/relative_dates.h"
#include "lib/dates/value_editors.h"
#include "lib/edit/line_editor.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

using namespace keys;

namespace {

constexpr uint16_t kTodayKey = kF5;
constexpr char kDateChars[] = "0123456789~- ";
// A condition's year may be '?': the year does not count.
constexpr char kAnyYearChars[] = "0123456789~-? ";
constexpr int kMessageRow = 22;

struct DatePart {
    int offset;   // in the stored field
    int length;
    int column;   // from the editor's column
};

constexpr DatePart kMonth = {4, 2, 0};
constexpr DatePart kDay = {6, 2, 3};
constexpr DatePart kYear = {0, 4, 6};

// Part 0 is the month (the day with EURODATE), part 1 the other, part 2
// the year; each at its column on the screen.
DatePart part_of(int index, bool day_first) {
    if (index == 2) return kYear;
    DatePart p = (index == 0) == day_first ? kDay : kMonth;
    p.column = index * 3;
    return p;
}

void show_date(const char* date, int row, int column) {
    write_text_at(row, column, run_settings().data_colour, format_date(date), 0);
}

// Types the three parts; returns the ending key (Enter after F5).
uint16_t type_parts(char* date, int row, int column, bool any_year) {
    const bool day_first = eurodate_set();
    int index = 0;
    for (;;) {
        DatePart p = part_of(index, day_first);
        const char* allowed = any_year && index == 2 ? kAnyYearChars : kDateChars;
        uint16_t key = edit_field(date + p.offset, row, column + p.column, p.length, 'C', allowed, 1);
        if (key == kTodayKey) {
            char text[9];
            today_text(text);
            std::memcpy(date, text, kDateSize);
            return kEnter;
        }
        if (key == kBackspace || key == kLeft) --index;
        else if (key == kEnter || key == kRight) ++index;
        else return key;
        if (index < 0 || index > 2) return key;
    }
}

// A relative date stays one, each part written as its number or tildes;
// a year without a number that holds a '?' becomes "????".
void normalise_relative(char* date) {
    int16_t offsets[3];
    relative_date_offsets(date, offsets);
    char text[16];
    if (offsets[0] == 0) std::memcpy(date, std::memchr(date, '?', 4) != nullptr ? "????" : "~~~~", 4);
    else std::snprintf(text, sizeof text, "%04d", offsets[0]), std::memcpy(date, text, 4);
    for (int i = 1; i < 3; ++i) {
        char* part = date + 4 + 2 * (i - 1);
        if (offsets[i] == 0) std::memcpy(part, "~~", 2);
        else std::snprintf(text, sizeof text, "%02d", offsets[i]), std::memcpy(part, text, 2);
    }
}

// A date of any year ("????MMDD", no '~' left) needs a month 1 to 12 and a
// day 1 to 31; a relative date is not checked.
bool any_year_date_fits(const char* date) {
    if (std::memcmp(date, "????", 4) != 0 || is_relative_date(date)) return true;
    const int month = read_signed_part(date + kMonth.offset, kMonth.length);
    const int day = read_signed_part(date + kDay.offset, kDay.length);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Takes the typed parts as a date, a blank or offsets from today; false
// when they make no date that can be stored.
bool take_typed_date(char* date) {
    for (size_t i = 0; i < kDateSize; ++i)
        if (!(date[i] >= '0' && date[i] <= '9') && date[i] != '-') date[i] = ' ';
    int month = read_signed_part(date + kMonth.offset, kMonth.length);
    int day = read_signed_part(date + kDay.offset, kDay.length);
    int year = read_signed_part(date + kYear.offset, kYear.length);
    if (year != 0 && year < 100 && (month > 0 || day > 0)) year += year <= 50 ? 2000 : 1900;
    if (year <= 0 || month <= 0 || day <= 0) {
        if (year == 0 && month == 0 && day == 0) {
            std::memset(date, ' ', kDateSize);
        } else {
            int16_t offsets[3] = {static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
            date_from_today(nullptr, date, offsets);
        }
        return true;
    }
    if (!date_is_valid(year, month, day)) return false;
    put_date(date, year, month, day);
    return true;
}

uint16_t edit_date_parts(char* date, int row, int column, bool any_year) {
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 0, kMessageRow, 2, 80);
    write_text_at(kMessageRow, 65, run_settings().frame_colour, "Today's Date", 0);
    uint16_t key = 0;
    for (;;) {
        if (is_blank(date, kDateSize)) std::memcpy(date, "YYYYMMDD", kDateSize);
        show_date(date, row, column);
        key = type_parts(date, row, column, any_year);
        // A '?' year is kept as a relative date is, also when the date was
        // shown with it already ("????1225" passed over stays as it is).
        if (is_relative_date(date) || (any_year && std::memchr(date, '?', 4) != nullptr)) {
            normalise_relative(date);
            if (any_year_date_fits(date)) break;
            report_message(kMsgWrongDate);
            continue;
        }
        if (take_typed_date(date)) break;
        report_message(kMsgWrongDate);
    }
    show_date(date, row, column);
    restore_screen_area(saved);
    return key;
}

}  // namespace

uint16_t edit_date(char* date, int row, int column) { return edit_date_parts(date, row, column, false); }

uint16_t edit_condition_date(char* date, int row, int column) { return edit_date_parts(date, row, column, true); }
