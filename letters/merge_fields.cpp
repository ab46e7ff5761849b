// The eight merge-field members as one table and one procedure: the name
// read, the rep column, a code's description, the value by its type, the
// company name continued by field 23.
#include "letters/merge_fields.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "lib/records/record_text.h"

namespace {

// Turns a merge name such as FLD12D into text: a copy is upper-cased, matched against the member's
// prefix and read as a field number followed by one style character. The number is checked before
// it indexes the dictionary entries and the contact's table. The style character then picks a rep
// column, a code's description or the value formatted by its type; the last route alone passes
// through the field continuation. Every route ends in set_out, which cuts the text to fit
// kReferenceSize.
struct MemberForm {
    const char* prefix;      // "F" or "FLD"
    char rep_letter;         // 'S' or '.'
    bool knows_g;            // the 'G' style is "%02d/%02d"; else the default form
    size_t blank_width;      // a date is blank when this many characters are
};

// The enum value is the index, so the rows must keep MergeMember's order: kFaxCodes is 4 and takes
// the fifth row. The assertion below checks the count, not the order.
constexpr MemberForm kForms[] = {
    {"F", 'S', false, 6},  {"F", 'S', true, 8},   {"FLD", '.', true, 6}, {"FLD", '.', true, 8},
    {"FLD", '.', true, 6}, {"FLD", 'S', true, 6}, {"FLD", 'S', true, 8}, {"F", 'S', true, 6},
};

static_assert(std::size(kForms) == static_cast<size_t>(MergeMember::kDeskDoc) + 1);

constexpr int kFirstCodedField = 11;

void set_out(char* out, const std::string& text) { std::snprintf(out, kReferenceSize, "%s", text.c_str()); }

std::string trimmed(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

// The number after the prefix; false when there is none.
bool read_number(const char* text, long* n, const char** after) {
    // strtol skips leading blanks and takes a sign, so "F-3" reads as -3, which the field's range
    // check then refuses.
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    *n = v;
    *after = end;
    return true;
}

}  // namespace

void format_word_processor_field(MergeMember member, const char* name, const FieldDictionary& dictionary,
                                 const FieldRef* table, char out[kReferenceSize]) {
    const MemberForm& form = kForms[static_cast<int>(member)];
    char upper[kReferenceSize];
    std::snprintf(upper, sizeof upper, "%s", name);
    for (char* p = upper; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    long n = 0;
    const char* after = nullptr;
    const size_t prefix = std::strlen(form.prefix);
    const bool read = std::strncmp(upper, form.prefix, prefix) == 0 && read_number(upper + prefix, &n, &after);
    // With a field_count of 50, FLD49 passes and FLD50 is refused; this must come before n indexes
    // anything.
    if (!read || n < 1 || n > dictionary.field_count - 1 || n >= kDictionarySlots) {
        set_out(out, std::string("Unknown field '") + upper + "'");
        return;
    }
    const int field = static_cast<int>(n);
    const char c = *after ? *after : ' ';
    const FieldEntry& entry = dictionary.entries[field];
    const unsigned char* value = table[field].value;
    // "FLD7.2" and "F7S2" both look up "7.2"; a null value or a missing column number gives empty
    // text.
    if (c == form.rep_letter) {
        long column = 0;
        const char* rest = nullptr;
        char text[kReferenceSize] = {};
        if (value != nullptr && read_number(after + 1, &column, &rest)) {
            std::snprintf(text, sizeof text, "%d.%ld", field, column);
            lookup_rep_subfield(text, value);
        }
        set_out(out, trimmed(text));
        return;
    }
    // A date with 'D' goes on to the value formatting below, where 'D' is its style.
    if (c == 'D' && entry.type != kDate) {
        if (field >= kFirstCodedField && field < dictionary.field_count) {
            char description[kReferenceSize];
            describe_coded_field(table, description, field, dictionary);
            set_out(out, trimmed(description));
        } else {
            set_out(out, "Not a coded field[" + std::to_string(field) + "]");
        }
        return;
    }
    // A null value leaves this empty, but the continuation still runs on it.
    std::string text;
    if (value != nullptr) {
        if (entry.type == kDate && field_is_blank(reinterpret_cast<const char*>(value), form.blank_width))
            text.clear();
        else
            text = trimmed(format_letter_value(entry, field, value, c == 'G' && !form.knows_g ? ' ' : c));
    }
    set_out(out, apply_field_continuation(field, text, table));
}
