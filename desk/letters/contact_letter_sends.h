// One letter sent from the letters screen to the contact on screen: printed
// or faxed with the built-in formatter, or merged for that one contact
// through the outside word processor. Each returns whether the letter was
// printed or handed to the fax program, so that only a sent letter is
// recorded as an activity.
#pragma once

#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/records/contact_record.h"

// Built-in formatter (kind other than '1' to '5').
[[nodiscard]] bool print_letter_builtin(const ContactRecord& contact, const LetterDefinition& letter,
                                        FieldDictionary& dictionary, int p3_handle, int parm_handle);
[[nodiscard]] bool fax_letter_builtin(const ContactRecord& contact, const LetterDefinition& letter,
                                      FieldDictionary& dictionary, int p3_handle, int parm_handle);

// Outside word processor, one contact: kind '1' (doc), kinds '2', '3', '5'
// (codes), kind '4' (dot). The P6.DAT slot is passed along but not used.
[[nodiscard]] bool print_letter_merge_doc(const ContactRecord& contact, const LetterDefinition& letter, int p6_handle,
                                          FieldDictionary& dictionary, int p3_handle, int parm_handle);
[[nodiscard]] bool print_letter_merge_codes(const ContactRecord& contact, const LetterDefinition& letter,
                                            int p6_handle, FieldDictionary& dictionary, int p3_handle,
                                            int parm_handle);
[[nodiscard]] bool print_letter_merge_dot(const ContactRecord& contact, const LetterDefinition& letter, int p6_handle,
                                          FieldDictionary& dictionary, int p3_handle, int parm_handle);
[[nodiscard]] bool fax_letter_merge_doc(const ContactRecord& contact, const LetterDefinition& letter, int p6_handle,
                                        FieldDictionary& dictionary, int p3_handle, int parm_handle);
[[nodiscard]] bool fax_letter_merge_codes(const ContactRecord& contact, const LetterDefinition& letter, int p6_handle,
                                          FieldDictionary& dictionary, int p3_handle, int parm_handle);
[[nodiscard]] bool fax_letter_merge_dot(const ContactRecord& contact, const LetterDefinition& letter, int p6_handle,
                                        FieldDictionary& dictionary, int p3_handle, int parm_handle);
