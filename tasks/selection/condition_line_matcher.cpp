// Testing one condition line: the value prepared by the field's type, then
// a comparison of field and value (doubles, month and day of a '?' date,
// or bytes) or a search of the value inside the field.
#include <algorithm>
#include <cstring>

#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "tasks/selection/condition_evaluation.h"

namespace {

constexpr int kNotesField = 17;
constexpr int kLastActivityField = 20;

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

int sign(int v) { return (v > 0) - (v < 0); }

// The record's field, as far as it reaches, blank-padded to the value's
// room so that a value longer than its field never reads past it.
struct FieldView {
    unsigned char* bytes;
    size_t size;    // bytes the field occupies in the record
    size_t width;   // the table's display width, within the field
};

void fill_blank(unsigned char* bytes, size_t n) {
    if (is_blank(reinterpret_cast<const char*>(bytes), static_cast<int>(n))) std::memset(bytes, ' ', n);
}

int compare_bytes(const FieldView& f, const unsigned char* value, size_t from, size_t n) {
    if (from + n <= f.size) return sign(std::memcmp(f.bytes + from, value + from, n));
    unsigned char padded[kConditionValueSize];
    std::memset(padded, ' ', sizeof padded);
    if (from < f.size) std::memcpy(padded, f.bytes + from, std::min(n, f.size - from));
    return sign(std::memcmp(padded, value + from, n));
}

bool contains(const unsigned char* hay, size_t hay_size, const unsigned char* needle, size_t n) {
    return std::search(hay, hay + hay_size, needle, needle + n) != hay + hay_size || n == 0;
}

bool found_in_field(const FieldView& f, int field_number, const unsigned char* needle, size_t n) {
    if (field_number == kNotesField) {
        // The joined note text, upper-cased by test_activity_lines.
        size_t text = strnlen(reinterpret_cast<const char*>(f.bytes), kNotesCapacity);
        return contains(f.bytes, text, needle, n);
    }
    unsigned char copy[256];
    size_t w = std::min(f.width, sizeof copy);
    for (size_t i = 0; i < w; ++i) copy[i] = upper(f.bytes[i]);
    return contains(copy, w, needle, n);
}

// Prepares a text value as the test wants it; returns its length.
// The value is trimmed and filled in place.
size_t prepare_text(ConditionLine& line, int sum, const FieldView& f, size_t n) {
    char* v = reinterpret_cast<char*>(line.value);
    size_t len = strnlen(v, kConditionValueSize);
    if (sum != kTestEQ && sum != kTestNE)
        while (len > 0 && static_cast<unsigned char>(v[len - 1]) <= ' ') --len;
    fill_blank(f.bytes, f.width);
    if (is_blank(v, static_cast<int>(std::min(n, len)))) {
        std::memset(v, ' ', n);
        len = std::max(len, n);
    }
    std::memset(v + len, 0, kConditionValueSize - len);
    return len;
}

}  // namespace

int test_condition_line(int index, ConditionLine& line, const FieldDictionary& dictionary, FieldRef* table,
                        const FieldDictionary* company_dictionary, FieldRef* company_table, const char* line_files) {
    if (line.field_number == 0 || index < 0 || index >= kConditionLines) return 0;
    const FieldDictionary* dict = &dictionary;
    if (line_files && company_dictionary && company_table && line_files[index] == kLineTestsCompany) {
        dict = company_dictionary;
        table = company_table;
    }
    const FieldEntry* entry = dict->field(line.field_number);
    if (entry == nullptr || table == nullptr || table[line.field_number].value == nullptr) return 0;
    const FieldRef& ref = table[line.field_number];
    const int type = entry->type;
    FieldView f{ref.value, field_value_size(type, entry->length), 0};
    if (line.field_number == kNotesField) f.size = std::max<size_t>(f.size, kConditionValueSize);
    f.width = std::min<size_t>(ref.width > 0 ? static_cast<size_t>(ref.width) : 0, f.size);

    const int sum = test_sum(line.test);
    const bool number = type == kNumeric || type == kDollar || type == kPercent;
    size_t n = std::min<size_t>(entry->length, kConditionValueSize);
    if (type == kDate || type == kTime) {
        n = type == kDate ? 8 : 4;
        fill_blank(line.value, n);
        fill_blank(f.bytes, n);
    } else if (!number) {
        n = prepare_text(line, sum, f, n);
    }

    if (sum == kTestSF || sum == kTestNF) {
        size_t len = number ? strnlen(reinterpret_cast<const char*>(line.value), kConditionValueSize) : n;
        for (size_t i = 0; i < len; ++i) line.value[i] = upper(line.value[i]);
        return comparison_holds(sum, 0, found_in_field(f, line.field_number, line.value, len)) ? 1 : 0;
    }

    int cmp;
    if (number) {
        double field_value, value;
        std::memcpy(&field_value, f.bytes, sizeof field_value);
        std::memcpy(&value, line.value, sizeof value);
        cmp = (field_value > value) - (field_value < value);
    } else if (type == kDate && line.value[0] == '?') {
        cmp = compare_bytes(f, line.value, 4, 4);   // the year does not count
    } else {
        cmp = compare_bytes(f, line.value, 0, n);
    }
    return comparison_holds(sum, cmp, false) ? 1 : 0;
}

void test_activity_lines(int16_t results[kConditionLines], ActivityRecord& activity,
                         ConditionLine lines[kConditionLines], const FieldDictionary& dictionary, FieldRef* table) {
    unsigned char* notes = activity.notes;
    unsigned char* end = notes + kNotesCapacity;
    for (int joins = 0; joins < kNoteLines - 1; ++joins) {
        auto* nul = static_cast<unsigned char*>(std::memchr(notes, 0, static_cast<size_t>(end - notes)));
        if (nul == nullptr) break;
        *nul = ' ';
    }
    for (unsigned char* c = notes; c < end && *c != 0; ++c) *c = upper(*c);
    for (int i = 0; i < kConditionLines; ++i) {
        const int n = lines[i].field_number;
        if (n >= kFirstActivityField && n <= kLastActivityField)
            results[i] = static_cast<int16_t>(test_condition_line(i, lines[i], dictionary, table, nullptr, nullptr, nullptr));
    }
}
