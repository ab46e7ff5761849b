// The values of the word processors' merge fields: a name found in a
// letter document ("F%d%c" for kind 1, "FLD%d%c" for kinds 2 to 5) turned
// into the text of that field for the current contact, through the letter
// field module. Eight members, one per step and merge method, differ in
// the name's form, the rep-column letter, the 'G' date style and when a
// date counts as blank; one table holds what each member is.
#pragma once

#include "letters/letter_fields.h"
#include "lib/dictionary/field_dictionary.h"

enum class MergeMember {
    kDoc,         // LETTER and FAX LETTER, kind 1
    kAutoDoc,     // AUTO LTR, kind 1
    kCodes,       // LETTER, kinds 2, 3, 5
    kAutoCodes,   // AUTO LTR, kinds 2, 3, 5
    kFaxCodes,    // FAX LETTER, kinds 2, 3, 5
    kDot,         // LETTER and FAX LETTER, kind 4
    kAutoDot,     // AUTO LTR, kind 4
    kDeskDoc,     // the desk's print of one contact, kind 1: AUTO LTR's, a date blank by 6
};

// The value (or an error text) of the name into out; the name is not
// changed. Quotes and separator bytes are left to the data file's writer.
void format_word_processor_field(MergeMember member, const char* name, const FieldDictionary& dictionary,
                                 const FieldRef* table, char out[kReferenceSize]);

inline void format_doc_merge_field(const char* name, const FieldDictionary& d, const FieldRef* t, char out[kReferenceSize]) {
    format_word_processor_field(MergeMember::kDoc, name, d, t, out);
}
inline void format_auto_doc_merge_field(const char* name, const FieldDictionary& d, const FieldRef* t, char out[kReferenceSize]) {
    format_word_processor_field(MergeMember::kAutoDoc, name, d, t, out);
}
inline void format_codes_merge_field(const char* name, const FieldDictionary& d, const FieldRef* t, char out[kReferenceSize]) {
    format_word_processor_field(MergeMember::kCodes, name, d, t, out);
}
inline void format_dot_merge_field(const char* name, const FieldDictionary& d, const FieldRef* t, char out[kReferenceSize]) {
    format_word_processor_field(MergeMember::kDot, name, d, t, out);
}
