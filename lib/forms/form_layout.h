// The stored layout of a screen form as it lies in the form block: the
// form header with key labels and help ids, the background text and the
// field entries with their defaults and validation data; the helpers that
// find a field's parts and a value's size. Everything is bounded by the
// block, so a damaged form record reads as fewer fields, never past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/picklist/pick_list.h"

constexpr size_t kFormBlockBytes = 4232;
constexpr size_t kFormHeaderBytes = 232;
constexpr int kFormKeys = 10;
constexpr int kFormLabelWidth = 12;
constexpr int kFormHelpIdWidth = 6;
constexpr int kMaxFormFields = 100;
constexpr size_t kFormRecords = 4;
constexpr int kFormF7LabelOffset = 124;

// Access of a field.
constexpr uint8_t kAccessShown = 0;
constexpr uint8_t kAccessEdited = 1;
constexpr uint8_t kAccessHidden = 2;   // edited without echo, never painted

// Validation kinds; from kKindReturn on, edit_form hands control back after
// the field.
enum ValidationKind : uint8_t {
    kCheckNone = 0,
    kCheckCode = 1,
    kCheckList = 2,
    kCheckRange = 3,
    kKindReturn = 4,
    kShowCode = 5,
    kCheckListReturn = 6,
    kCheckRangeReturn = 7,
};

#pragma pack(push, 1)
struct FormDefinition {
    uint16_t length;                 // record length word
    char form_id[6];                 // the CONTROL.SYS key
    uint16_t first_field_offset;     // counted from offset 232
    uint16_t fields_size;            // bytes of all field entries
    unsigned char unused[40];
    char key_labels[kFormKeys][kFormLabelWidth];   // F1 to F10
    char help_ids[kFormKeys][kFormHelpIdWidth];
    unsigned char text[kFormBlockBytes - kFormHeaderBytes];   // background, then the entries
};
static_assert(sizeof(FormDefinition) == kFormBlockBytes);
static_assert(offsetof(FormDefinition, length) == 0);
static_assert(offsetof(FormDefinition, form_id) == 2);
static_assert(offsetof(FormDefinition, first_field_offset) == 8);
static_assert(offsetof(FormDefinition, fields_size) == 10);
static_assert(offsetof(FormDefinition, unused) == 12);
static_assert(offsetof(FormDefinition, key_labels) == 52);
static_assert(offsetof(FormDefinition, key_labels) + 6 * kFormLabelWidth == kFormF7LabelOffset);
static_assert(offsetof(FormDefinition, help_ids) == 172);
static_assert(offsetof(FormDefinition, text) == kFormHeaderBytes);

struct FormField {
    uint16_t entry_size;     // the next entry follows at this distance
    char name[15];           // title of its pick list and edit windows
    char help_id[6];         // F1
    uint8_t row;
    uint8_t column;
    uint8_t type;            // FieldType code
    uint8_t record_number;   // 0 to 3
    uint8_t length;
    uint8_t width;           // or the decimals of a number
    uint8_t validation;      // ValidationKind
    uint8_t line_count;      // 0 or 1: one
    uint8_t default_flag;    // 1: a default of `length` bytes follows
    uint8_t access;
    uint8_t unused;
    uint16_t value_offset;   // in its record buffer
    // 36: default value (length x default flag), then the validation data
};
static_assert(sizeof(FormField) == 36);
static_assert(offsetof(FormField, entry_size) == 0);
static_assert(offsetof(FormField, name) == 2);
static_assert(offsetof(FormField, help_id) == 17);
static_assert(offsetof(FormField, row) == 23);
static_assert(offsetof(FormField, column) == 24);
static_assert(offsetof(FormField, type) == 25);
static_assert(offsetof(FormField, record_number) == 26);
static_assert(offsetof(FormField, length) == 27);
static_assert(offsetof(FormField, width) == 28);
static_assert(offsetof(FormField, validation) == 29);
static_assert(offsetof(FormField, line_count) == 30);
static_assert(offsetof(FormField, default_flag) == 31);
static_assert(offsetof(FormField, access) == 32);
static_assert(offsetof(FormField, unused) == 33);
static_assert(offsetof(FormField, value_offset) == 34);

// Kinds 3 and 7.
struct RangeData {
    double minimum;
    double maximum;
};
static_assert(sizeof(RangeData) == 16);
#pragma pack(pop)

// The form in the run settings' form block, or nullptr when none is held.
FormDefinition* current_form();

// The field entries of the form in order (at most kMaxFormFields + 1, so a
// caller can tell an overlong form); an entry whose size is under 36 or
// that runs past the block ends the list.
std::vector<FormField*> form_fields(FormDefinition* form);

// The default value, the validation data and its end (the entry's end).
unsigned char* field_default(FormField* field);
unsigned char* field_validation(FormField* field);
const unsigned char* field_entry_end(const FormField* field);
// The code descriptor of a kind-1 or kind-5 field (a copy: the entry may
// end early); false when the entry is too short to hold one.
bool field_descriptor(FormField* field, ListDescriptor* out);
bool is_coded_field(const FormField* field);

// Bytes of one value: 2 for type 6; 8 for 7 to 10; 20 for 11, 12 and 92;
// 4 for 13; 1 for 14; otherwise size.
size_t field_storage_size(int type, size_t size);
// The larger of length and width, the stored text's size.
size_t field_text_size(const FormField* field);
// Number of values: a repeating field's line count, else 1.
int field_value_count(const FormField* field);
bool is_repeating_field(const FormField* field);
// The columns a value takes on the screen.
int field_shown_width(const FormField* field);
// The address of value number index, or nullptr when the field's record is
// not given.
unsigned char* field_value(FormField* field, unsigned char* const records[kFormRecords], int index);

bool is_shift_function_key(uint16_t key);
int key_difference(uint16_t a, uint16_t b);
