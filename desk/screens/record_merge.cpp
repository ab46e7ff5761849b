// The field-by-field merge of a stored record into the shown one.
#include "desk/screens/record_merge.h"

#include <algorithm>
#include <cstring>

#include "lib/dictionary/field_types.h"

// Supports a three-way merge of a record: merge_units cuts a byte range into ordered, gapless
// units along the dictionary's fields, and merge_stored_changes compares the three copies unit by
// unit. With range 10 to 20 and fields at 12 (size 3) and 14 (size 4), the units are 10, 11, 12 to
// 17, 18 and 19.
std::vector<MergeUnit> merge_units(const FieldDictionary& dictionary, size_t from, size_t to) {
    std::vector<MergeUnit> fields;
    for (int n = kFirstStoredField; n < dictionary.field_count && n < kDictionarySlots; ++n) {
        const FieldEntry& e = dictionary.entries[n];
        const size_t start = 2u + e.offset;
        const size_t end = start + field_value_size(e.type, e.length);
        const size_t a = std::max(start, from);
        const size_t b = std::min(end, to);
        if (a < b) fields.push_back({a, b - a});
    }
    std::sort(fields.begin(), fields.end(), [](const MergeUnit& x, const MergeUnit& y) { return x.offset < y.offset; });
    std::vector<MergeUnit> units;
    size_t at = from;
    for (const MergeUnit& f : fields) {
        // The first field is clipped to start at or after from, so units already holds a field
        // whenever this is true.
        if (f.offset < at) {
            // Overlaps the field before: the two merge as one.
            MergeUnit& last = units.back();
            last.size = std::max(last.offset + last.size, f.offset + f.size) - last.offset;
            at = last.offset + last.size;
            continue;
        }
        for (; at < f.offset; ++at) units.push_back({at, 1});
        units.push_back(f);
        at = f.offset + f.size;
    }
    for (; at < to; ++at) units.push_back({at, 1});
    return units;
}

int merge_stored_changes(unsigned char* shown, const unsigned char* saved, const unsigned char* stored,
                         const std::vector<MergeUnit>& units) {
    int differed = 0;
    for (const MergeUnit& u : units) {
        if (std::memcmp(stored + u.offset, saved + u.offset, u.size) == 0) continue;
        // Counts units changed here as well, so a nonzero result does not mean that shown was
        // altered.
        ++differed;
        if (std::memcmp(shown + u.offset, saved + u.offset, u.size) == 0)
            std::memcpy(shown + u.offset, stored + u.offset, u.size);
    }
    return differed;
}
