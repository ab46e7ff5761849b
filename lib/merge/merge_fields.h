// Merge fields: one bracketed field reference formatted for print by its
// field type, the state and country descriptions, and one address-template
// line filled from a record's field table. Owns the print forms of values.
#pragma once

#include <cstddef>
#include <string>

#include "lib/dictionary/field_dictionary.h"

// Room of a reference's text buffer: the reference goes in, the formatted
// value (at most 36 characters) comes out, NUL-terminated.
constexpr size_t kMergeTextSize = 48;
constexpr size_t kStateOrCountrySize = 21;
constexpr int kAddressLineWidth = 37;
constexpr int kMergeTextWidth = 35;   // a text field prints at most this much

// The 20-character description of the state code (field 27) or, for any
// other number, of the country code (field 50), trailing blanks removed,
// NUL-terminated in 21 characters. Empty when P3.DAT of the data directory
// does not open or the code has no record. P3.DAT stays open for the run.
void lookup_state_or_country(char out[kStateOrCountrySize], int field_number, const FieldRef* table);

// Replaces the reference in `text` (a field number, then letters) by the
// field's formatted value. A D asks for the state's or country's name.
// The date styles A, B, C, E and F are chosen by the same letters after the
// number ("[38A]"); without one a date prints without its century. A tiny
// integer prints as 0 to 255, as its editor reads it; system fields (no
// length in the dictionary) print their table width of text.
void format_merge_field(char text[kMergeTextSize], const FieldDictionary& dictionary, const FieldRef* table);

// A stored date (8 characters YYYYMMDD) in a print style: A "January 5,
// 1991", B with the weekday first, C the weekday, D "January 1991", E the
// year, F the display form, G "01/05"; any other letter the display form
// without its century. A blank date gives "", a date that does not read
// as one the form without century.
std::string format_date_in_style(const char* date, char style);

// Fills a 37-character out line (not terminated) from a 25-character
// template line. A blank template leaves the out line as it was.
void fill_template_line(char out[kAddressLineWidth], const char* template_line, const FieldRef* table,
                        const FieldDictionary& dictionary);
