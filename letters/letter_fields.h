// The letter field module: the field table of one contact bound for a
// letter, and one bracketed reference of a letter turned into its text
// (a field in a format and style, a code's description, an account rep's
// column, an error text) or recognised as a control word of the formatter.
// Every built-in way of sending a letter uses it, each with its syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "letters/control_words.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/messages/message_numbers.h"

// The text between "[" and "]" goes in, the result (at most 80) comes out.
constexpr size_t kReferenceSize = 81;
constexpr size_t kTodayTextSize = 32;

// How a reference is written after its field number.
enum class ReferenceSyntax {
    kLetter,     // one character: a style, 'D', '.' or '?'        (LETTER, FAX LETTER)
    kSequence,   // up to 19 letters; 'U', 'D', '?' count anywhere  (AUTO LTR)
    kDesk,       // the sequence syntax with the desk's error text  (the desk's own print)
};

// Binds fields 2, 4 to 11 and 21 on over the contact and the 296-byte
// address block, and sets the dictionary slots of fields 2 to 11. Field 1
// and field 3 are the driver's (set_today_field, bind_counter_field); the
// page loop binds field 2 to its page counter.
void build_letter_field_table(FieldRef* table, FieldDictionary& dictionary, unsigned char* contact,
                              char* address_block);
// Field 1: today's date as "%s %d, %d" (month name, day, year), day first
// "%d %s, %d" with EURODATE, written into `text` (kTodayTextSize); its
// slot becomes alpha of 18.
void set_today_field(FieldRef* table, FieldDictionary& dictionary, char* text);
// Points field 2 or 3 at a 32-bit counter.
void bind_counter_field(FieldRef* table, int field, int32_t* counter);

// Resolves the reference in `buffer`. 0: a control word to send here, its
// number stored in state.codes[state.count] (the caller places the marker
// and raises the count); 1: the buffer holds the text to insert, possibly
// empty. Sets *suppress when a '?' reference came out empty.
int resolve_letter_reference(char buffer[kReferenceSize], ControlWordState& state, const FieldDictionary& dictionary,
                             const FieldRef* table, bool* suppress, ReferenceSyntax syntax);

// The code-table description (20 characters) of coded field n's value,
// or "" when the field is not coded or the code has no record.
void describe_coded_field(const FieldRef* table, char out[kReferenceSize], int n, const FieldDictionary& dictionary);
// Replaces `text` (a reference "n.c") by column c (1 to 7) of the rep whose
// initials are `rep_code`'s first 3 characters; "" for another column or
// an unknown rep.
void lookup_rep_subfield(char text[kReferenceSize], const unsigned char* rep_code);

// Field n's value by its dictionary type, a date in the style letter, as
// a reference shows it before its trailing blanks are removed.
std::string format_letter_value(const FieldEntry& entry, int n, const unsigned char* value, char style);
// Field 22 continued by field 23 when 23 begins with '+' (a blank, then
// the rest of it), and field 23's own '+' dropped.
std::string apply_field_continuation(int n, std::string text, const FieldRef* table);
