// Walking the field entries of the form in the block and locating the
// parts of one entry; value sizes and shown widths by field type.
#include "lib/forms/form_layout.h"

#include <algorithm>
#include <cstring>

#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

FormDefinition* current_form() { return reinterpret_cast<FormDefinition*>(run_settings().form_block); }

// The pointers returned lie inside the form block, so they hold only until the next form is read
// over it.
std::vector<FormField*> form_fields(FormDefinition* form) {
    std::vector<FormField*> fields;
    if (form == nullptr) return fields;
    auto* block = reinterpret_cast<unsigned char*>(form);
    const size_t first = kFormHeaderBytes + form->first_field_offset;
    const size_t end = std::min(kFormBlockBytes, first + form->fields_size);
    size_t at = first;
    // An entry's fixed 36 bytes must fit before its size may be read. The <= lets one entry beyond
    // kMaxFormFields into the list, and usable_form rejects a form by that extra entry.
    while (at + sizeof(FormField) <= end && fields.size() <= static_cast<size_t>(kMaxFormFields)) {
        auto* field = reinterpret_cast<FormField*>(block + at);
        // A size of 0 would leave the walk on the same entry, and a size under 36 would make the
        // next entry overlap this one.
        if (field->entry_size < sizeof(FormField) || at + field->entry_size > kFormBlockBytes) break;
        fields.push_back(field);
        at += field->entry_size;
    }
    return fields;
}

unsigned char* field_default(FormField* field) { return reinterpret_cast<unsigned char*>(field) + sizeof(FormField); }

unsigned char* field_validation(FormField* field) {
    // With a default of length 8 the validation data starts at byte 36 + 8 = 44 of the entry,
    // without one at byte 36.
    return field_default(field) + (field->default_flag ? field->length : 0);
}

const unsigned char* field_entry_end(const FormField* field) {
    return reinterpret_cast<const unsigned char*>(field) + field->entry_size;
}

bool field_descriptor(FormField* field, ListDescriptor* out) {
    const unsigned char* data = field_validation(field);
    if (data + sizeof(ListDescriptor) > field_entry_end(field)) return false;
    std::memcpy(out, data, sizeof *out);
    return true;
}

bool is_coded_field(const FormField* field) {
    return field->validation == kCheckCode || field->validation == kShowCode;
}

size_t field_storage_size(int type, size_t size) { return field_value_size(type, size); }

size_t field_text_size(const FormField* field) { return std::max(field->length, field->width); }

bool is_repeating_field(const FormField* field) {
    // For the two multi-line text types line_count gives the rows of one single value, so they do
    // not count as repeating.
    return field->line_count > 1 && field->type != kMultiLineText && field->type != kMultiLineText2;
}

int field_value_count(const FormField* field) { return is_repeating_field(field) ? field->line_count : 1; }

int field_shown_width(const FormField* field) {
    switch (field->type) {
    case kInteger: case kNumeric: case kDollar: case kPercent: case kTinyInteger:
        return number_width(field->length, field->width);
    // Wider than the 8 bytes stored, as the date is shown formatted; a time likewise takes 5
    // columns for its 4 stored digits and the colon.
    case kDate: return 10;
    case kTime: return 5;
    default: return field->length;
    }
}

unsigned char* field_value(FormField* field, unsigned char* const records[kFormRecords], int index) {
    if (records == nullptr || field->record_number >= kFormRecords || records[field->record_number] == nullptr)
        return nullptr;
    // For a text of length 20 and width 30, value number 2 lies 60 bytes after value_offset. The
    // index is not checked against line_count, so callers keep it below field_value_count.
    return records[field->record_number] + field->value_offset +
           static_cast<size_t>(index) * field_storage_size(field->type, field_text_size(field));
}

// The 0xFF takes in the last key's code with whatever low byte it carries.
bool is_shift_function_key(uint16_t key) { return key >= keys::kShiftF1 && key <= (keys::kShiftF10 | 0xFF); }

// Only the high bytes count: 0x3B00 against 0x3D00 gives -2, and codes that differ in the low byte
// alone give 0.
int key_difference(uint16_t a, uint16_t b) { return (a >> 8) - (b >> 8); }
