// The two small list choosers the search dialog and the desk share: the
// codes of a coded field, and the comparison tests of CODES.SYS ("Tests").
#pragma once

#include <cstdint>

#include "lib/dictionary/field_dictionary.h"

// For a coded field (definition byte 25 'F') the lettered list of its
// codes; the chosen code goes into value (the definition's code width).
// Returns the list's ending key: 13 when a code was chosen, 0 otherwise
// (also for a field that is not coded, which is left untouched).
uint16_t pick_field_code(char* value, const FieldDefinition& definition, const char* field_name);

// The list "Tests" of the comparison tests (CODES.SYS keys beginning with
// "2"); the chosen 2-letter code goes into test. Gives pick_from_list's
// result.
int pick_test_name(char* test);
