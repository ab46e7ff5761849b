// The dictionary field picker of the desk: a lettered, paged list of a
// field dictionary's entries, optionally with each field's type name and
// display length, from which the user chooses one field.
#pragma once

#include "lib/dictionary/field_dictionary.h"

constexpr int kPickerTypedPage = 16;
constexpr int kPickerNarrowPage = 17;

// The type name the picker shows for a field type ("" for none), and the
// width a value of the entry takes on the screen. EUROPHON is read now.
const char* picker_type_name(int type);
int picker_display_length(const FieldEntry& entry);

// Lists entries first_index .. end_index - 1 of the dictionary, numbered
// from number_base + index. dictionary_file names DDB.SYS or DCB.SYS (its
// name contains "DDB" or "DCB"), or a directory that holds DDB.SYS; it is
// read for the coded-field test. Returns the chosen index plus the number
// base, or 0 when nothing was chosen.
int pick_dictionary_field(const FieldDictionary& dictionary, int first_index, int end_index, int number_base,
                          const char* dictionary_file, bool show_types);
