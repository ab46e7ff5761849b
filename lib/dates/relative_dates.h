// Dates relative to today: a date holding a '~' anywhere in its 8
// characters is read as year, month and day offsets (a part of tildes
// counts as 0) and resolved by date_from_today, which skips weekends in
// the direction of the day offset. All three offsets 0 is today as it is.
#pragma once

#include <cstdint>

// A '~' among the first 8 characters.
bool is_relative_date(const char* date);
// The signed decimal number at the start of the n characters: blanks,
// then an optional sign, then digits; 0 when no digit follows.
int read_signed_part(const char* text, int n);
// The three offsets of a relative date ("%4.4s", "%2.2s", "%2.2s").
void relative_date_offsets(const char* date, int16_t offsets[3]);

// Today plus offsets (years, months, days), moved off a weekend in the
// direction of the day offset. Writes "%04d%02d%02d" into text (9 bytes)
// and its 8 characters into field (either may be nullptr); the offsets
// come back as the result's year, month and day. Results outside the
// years 1 to 9999 stop at the nearer end of that range.
void date_from_today(char* text, char* field, int16_t offsets[3]);

// Replaces a relative date by the date it stands for today; any other
// value is left alone.
void resolve_default_date(char* date);
