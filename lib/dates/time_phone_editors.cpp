// The time and phone editors: each walks its parts with edit_field, type
// Z, moving between them on the keys that step a form.
#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/relative_dates.h"
#include "lib/dates/value_editors.h"
#include "lib/edit/line_editor.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

using namespace keys;

namespace {

// The offset counts characters in the stored field, the column counts screen cells including
// punctuation: the exchange starts at 3 in the field but at 6 on the screen, after "(", three
// digits, ")" and a blank.
struct Part {
    int offset;
    int length;
    int column;
};

constexpr Part kTimeParts[] = {{0, 2, 0}, {2, 2, 3}};
constexpr Part kPhoneParts[] = {{0, 3, 1}, {3, 3, 6}, {6, 4, 10}};
constexpr size_t kPhoneDigits = 10;
constexpr int kFreePhoneLength = 20;

// Types the parts in turn; forward and back say which keys move. Leaving
// the first or last part ends with that key.
template <size_t N, typename Forward, typename Back>
uint16_t type_parts(char* field, int row, int column, const Part (&parts)[N], Forward forward, Back back) {
    // Parts are edited in place, so whatever was typed stays in the field whichever key ends the
    // walk. The range check at the bottom runs before index is used again.
    int index = 0;
    for (;;) {
        const Part& p = parts[index];
        uint16_t key = edit_field(field + p.offset, row, column + p.column, p.length, 'Z', nullptr, 1);
        if (back(key)) --index;
        else if (forward(key)) ++index;
        else return key;
        if (index < 0 || index >= static_cast<int>(N)) return key;
    }
}

void show_time(const char* time, int row, int column) {
    char shown[8];
    // The precisions stop the reading after two characters each, so the stored time needs no
    // terminator.
    std::snprintf(shown, sizeof shown, "%2.2s:%2.2s", time, time + 2);
    write_text_at(row, column, run_settings().data_colour, shown, 0);
}

}  // namespace

uint16_t edit_time(char* time, int row, int column) {
    // Tab is in neither set, so it ends the edit from any part.
    auto forward = [](uint16_t k) { return k == kEnter || k == kRight; };
    auto back = [](uint16_t k) { return k == kBackspace || k == kLeft; };
    for (;;) {
        // "0000" is shown as the prompt too. Prompt letters left in place turn into blanks below
        // and read as 0, so an untouched prompt is stored as "0000".
        if (is_blank(time, kTimeSize) || std::memcmp(time, "0000", kTimeSize) == 0)
            std::memcpy(time, "HHMM", kTimeSize);
        show_time(time, row, column);
        uint16_t key = type_parts(time, row, column, kTimeParts, forward, back);
        // With only digits and blanks left, no sign can reach read_signed_part, and "9 5 " is read
        // as 9 and 5 and stored as "0905".
        for (size_t i = 0; i < kTimeSize; ++i)
            if (time[i] < '0' || time[i] > '9') time[i] = ' ';
        int hour = read_signed_part(time, 2);
        int minute = read_signed_part(time + 2, 2);
        // 24 stands only for the midnight at the end of a day.
        if (hour >= 0 && minute >= 0 && minute <= 59 && (hour < 24 || (hour == 24 && minute == 0))) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d%02d", hour, minute);
            std::memcpy(time, text, kTimeSize);
            show_time(time, row, column);
            return key;
        }
        // The ending key is dropped here: the loop can be left only with a valid time, so 2400
        // passes but 2401 is typed again.
        report_message(kMsgWrongTime);
    }
}

uint16_t edit_phone(char* phone, int row, int column) {
    if (europhon_set()) return edit_field(phone, row, column, kFreePhoneLength, 'A', nullptr, 1);
    // The parts are typed into a terminated copy of the first 10 characters; the rest of the phone
    // field is never touched on this path.
    char digits[kPhoneDigits + 1] = {};
    std::memcpy(digits, phone, kPhoneDigits);
    write_text_at(row, column, run_settings().data_colour, format_phone(phone), 0);
    auto forward = [](uint16_t k) { return k == kTab || k == kEnter || k == kRight; };
    // Unlike in edit_time, Tab and Shift-Tab step between parts, and Backspace is in neither set,
    // so it ends the edit.
    auto back = [](uint16_t k) { return k == kShiftTab || k == kLeft; };
    uint16_t key = type_parts(digits, row, column, kPhoneParts, forward, back);
    // Copied back whatever key ended the edit, with no check of the digits.
    std::memcpy(phone, digits, kPhoneDigits);
    return key;
}
