// The display forms of dates, phone numbers and numbers, and the filter
// that reduces a typed number to its number characters. Each format
// returns a static buffer that its next call overwrites.
#pragma once

#include <cstddef>

// The widest number display.
constexpr int kMaxNumberWidth = 23;

// "%2.2s/%2.2s/%4.4s" of month, day and year; day first with EURODATE.
const char* format_date(const char* date);
// "(%3.3s) %3.3s-%4.4s" of the first 10 characters; with EUROPHON the
// 20 characters as "%-20.20s".
const char* format_phone(const char* phone);
// The screen width of a number of `digits` digits and `decimals`
// decimals: room for commas, the point and a sign, capped at 23.
int number_width(int digits, int decimals);
// The value as printf's "%.*f" writes it, into out (size bytes); returns
// the length. Made without printf where that gives the same text.
int fixed_point_text(double value, int decimals, char* out, size_t size);

// The value right-aligned in number_width characters with thousands
// commas; W stars when it does not fit (or is not a number).
const char* format_number(int digits, int decimals, double value);
// Keeps only the characters of "-+0123456789." (at most 39), stopping at
// the first blank after a kept one. The text is NUL-terminated.
void keep_number_chars(char* text);
