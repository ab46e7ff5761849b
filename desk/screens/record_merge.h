// Merging another station's change into the record a desk screen shows:
// field by field over the dictionary's field boundaries, so that two
// stations' edits of one text field never splice into a value neither
// typed. A field changed here keeps this station's value; a field changed
// only at the other station takes the stored value.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/dictionary/field_dictionary.h"

// A run of bytes merged as one: a field, or fields that overlap.
struct MergeUnit {
    size_t offset;
    size_t size;
};

// The units of bytes from..to-1 of a record the dictionary describes:
// every stored field (21 on) clipped to the range, overlapping fields
// joined, each byte no field covers a unit of its own. In order.
std::vector<MergeUnit> merge_units(const FieldDictionary& dictionary, size_t from, size_t to);

// Puts into `shown` every unit in which `stored` differs from `saved` and
// `shown` does not; returns how many units differed from the saved copy.
int merge_stored_changes(unsigned char* shown, const unsigned char* saved, const unsigned char* stored,
                         const std::vector<MergeUnit>& units);
