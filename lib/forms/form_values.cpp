// The values of a form's fields in their records: the empty form of each
// type with the field's default, and the list and range checks.
#include <algorithm>
#include <cstring>
#include <string>

#include "lib/dates/relative_dates.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/forms/form_engine.h"

namespace {

// Upper limit for a copied default: a 40-character text gets the first 24 bytes of its default and
// keeps the spaces from clear_value in the other 16.
constexpr size_t kMaxDefaultBytes = 24;

// The bytes a default of this field's type copies.
size_t default_bytes(const FormField* f) {
    switch (f->type) {
    case kInteger: return 2;
    case kNumeric: case kDollar: case kPercent: case kDate: return 8;
    // Fewer bytes than the 20 that clear_value fills for a phone; the rest stay spaces.
    case kPhone: return 10;
    case kInternationalPhone: case kScreenInternationalPhone: return 15;
    case kTime: return 4;
    case kTinyInteger: return 1;
    // A line_count of 0 means one line, hence the minimum of 1.
    case kMultiLineText: case kMultiLineText2: return static_cast<size_t>(f->length) * std::max<int>(f->line_count, 1);
    default: return f->length;
    }
}

// The empty form of one value.
void clear_value(const FormField* f, unsigned char* value) {
    // Numbers become zero and the other types spaces, which is the state that the blank test in
    // check_value_in_list lets through.
    switch (f->type) {
    case kInteger: std::memset(value, 0, 2); break;
    case kNumeric: case kDollar: case kPercent: {
        const double zero = 0.0;
        std::memcpy(value, &zero, sizeof zero);
        break;
    }
    case kDate: std::memset(value, ' ', 8); break;
    case kPhone: case kInternationalPhone: case kScreenInternationalPhone: std::memset(value, ' ', 20); break;
    case kTime: std::memset(value, ' ', 4); break;
    case kTinyInteger: value[0] = 0; break;
    case kMultiLineText: case kMultiLineText2:
        std::memset(value, ' ', static_cast<size_t>(f->length) * std::max<int>(f->line_count, 1));
        break;
    default: std::memset(value, ' ', f->length); break;
    }
}

}  // namespace

void clear_record_fields(int first, int last, FormRecords records) {
    const std::vector<FormField*> fields = form_fields(current_form());
    if (fields.empty()) return;
    // As when painting, a last of 0 or one beyond the list means the final field.
    if (last <= 0 || last >= static_cast<int>(fields.size())) last = static_cast<int>(fields.size()) - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        FormField* f = fields[static_cast<size_t>(i)];
        // Fields that are only shown keep their values; hidden ones are cleared like edited ones.
        if (f->access == kAccessShown) continue;
        for (int k = 0; k < field_value_count(f); ++k) {
            unsigned char* value = field_value(f, records, k);
            // A missing record is missing for every value of the field, so the remaining ones need
            // no try.
            if (value == nullptr) break;
            // Cleared before the default is copied, because the default may be shorter than the
            // value.
            clear_value(f, value);
            if (!f->default_flag) continue;
            // Never past the entry: a short entry gives a short default.
            const size_t room = static_cast<size_t>(field_entry_end(f) - field_default(f));
            // The room cannot be negative, since form_fields accepts no entry under 36 bytes.
            const size_t n = std::min({default_bytes(f), kMaxDefaultBytes, room});
            std::memcpy(value, field_default(f), n);
            // Works on the copy in the record, so the default in the form block stays as stored
            // and is resolved anew at each clearing.
            if (f->type == kDate) resolve_default_date(reinterpret_cast<char*>(value));
        }
    }
}

int check_value_in_list(FormField* field, const unsigned char* value) {
    const auto* text = reinterpret_cast<const char*>(value);
    // Shown fields and blank values pass, so the list check does not force an entry.
    if (field->access == kAccessShown || value == nullptr || is_blank(text, field->length)) return 1;
    const unsigned char* list = field_validation(field);
    const unsigned char* end = field_entry_end(field);
    // A field without list data accepts no value except a blank one.
    if (list >= end) return 0;
    // The list ends at a zero byte or at the end of the entry, whichever comes first.
    const std::string allowed(reinterpret_cast<const char*>(list), strnlen(reinterpret_cast<const char*>(list), static_cast<size_t>(end - list)));
    if (allowed.empty()) return 0;
    std::string item(text, strnlen(text, field->length));
    while (!item.empty() && item.back() == ' ') item.pop_back();
    // The list's first character is its separator. In ",AB,CD," the value "AB" is sought as ",AB,"
    // and found, while "A" becomes ",A," and fails. The last item matches only if a separator
    // follows it.
    const std::string framed = allowed[0] + item + allowed[0];
    return allowed.find(framed) != std::string::npos ? 1 : 0;
}

int check_value_in_range(FormField* field, const unsigned char* value) {
    if (field->access == kAccessShown || value == nullptr) return 1;
    double v = 0;
    switch (field->type) {
    case kInteger: {
        int16_t w = 0;
        std::memcpy(&w, value, 2);
        v = w;
        break;
    }
    case kTinyInteger: v = value[0]; break;
    case kNumeric: case kDollar: case kPercent: std::memcpy(&v, value, sizeof v); break;
    // Types without a numeric value have no range and pass.
    default: return 1;
    }
    const unsigned char* data = field_validation(field);
    // An entry too short for both limits fails the value.
    if (data + sizeof(RangeData) > field_entry_end(field)) return 0;
    RangeData range{};
    // Copied out because the limits follow the default directly and may lie unaligned.
    std::memcpy(&range, data, sizeof range);
    // Both limits belong to the range: with 1 to 10, the value 10 passes and 10.5 fails.
    return range.minimum <= v && v <= range.maximum ? 1 : 0;
}
