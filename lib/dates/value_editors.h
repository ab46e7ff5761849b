// The editors of dates, times, phone numbers and numbers. Each types its
// parts through edit_field, stores the value in place and returns the key
// that ended the edit, so a form can move on.
#pragma once

#include <cstdint>

// 8-character date YYYYMMDD (blank: no date; a '~' keeps it relative).
// F5 stores today and ends as Enter. A wrong date shows message 38 and is
// typed again, whatever key ended it.
uint16_t edit_date(char* date, int row, int column);
// The same for the value of an activity condition: the year also takes
// '?', and a relative date whose year holds one without a number stores
// the year as "????" (so "12/25/?~" is Christmas of any year).
uint16_t edit_condition_date(char* date, int row, int column);
// 4-character time HHMM; hour 0 to 24 (24 only as 24:00), minutes 0 to 59,
// else message 39 and typed again.
uint16_t edit_time(char* time, int row, int column);
// 20-byte phone field: area code, exchange and number, or 20 free
// characters with EUROPHON.
uint16_t edit_phone(char* phone, int row, int column);
// A number of `digits` digits and `decimals` decimals; too many digits
// shows message 34 (with decimals) or 45 and keeps the old value.
uint16_t edit_number(double* value, int row, int column, int digits, int decimals);
// The same for a value that must lie in lowest..highest (integer
// fields): a typed value outside is refused like too many digits.
uint16_t edit_number_in_range(double* value, int row, int column, int digits, int decimals, double lowest,
                              double highest);

// The values an integer field type can hold: -32768..32767 for the
// 16-bit integer, 0..255 for the tiny integer. False for other types.
bool integer_type_range(int type, double* lowest, double* highest);
