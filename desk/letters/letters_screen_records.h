// What the letters screen does to the stored letters, apart from the
// screen: the letter dictionary it hands on, a new letter's settings, a
// letter copied or deleted with its pages or document, a letter's first
// text, the check-out mark, and the sent-letter activity of the contact.
#pragma once

#include <cstdint>

#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

constexpr char kStandardDocument[] = "KV3-STD.DOC";
constexpr char kStandardPageCode[] = "KV2STD";

// The contact dictionary of DDB.SYS with slots 1 to 20 as letters number
// them: today, page number, record count, the eight address lines, and
// "N/A" for the activity fields.
void name_letter_fields(FieldDictionary& dictionary);

// The system works with an outside word processor.
bool outside_word_processor(char system_kind);

// A letter not found under its code: margins 8 and 73, page 1 first and
// last, the system's kind. The form's defaults are set before this.
void preset_new_letter(LetterDefinition& letter, char system_kind);

// The document path rebuilt from the code (outside word processor); a
// path longer than the field's 40 characters is said and left empty.
bool set_letter_document(LetterDefinition& letter);

// Writes the letter header to P5.DAT.
int16_t store_letter(int p5, const LetterDefinition& letter);

// Copies the letter on screen to `new_code`: header without check-out,
// then the document byte for byte or the pages. The letter buffer becomes
// the copy.
void copy_letter(int p5, int p6, LetterDefinition& letter, const char* new_code, char system_kind);

// Deletes the header, then the document or every page.
void delete_letter(int p5, int p6, const LetterDefinition& letter, char system_kind);

// The first text of a new letter (or one whose kind changed): the header
// written, then the standard document copied to the letter's document
// when it cannot be opened (370, 371: false), or, when the letter has no
// page 01 yet, the standard page "LKV2STD01" (an empty page when there is
// none) stored as page 01.
bool start_letter_text(int p5, int p6, const LetterDefinition& letter, char system_kind);

// Ctrl-Home: the message that answers it (494 with the holder, 496, 497)
// and the mark changed in the buffer; *checked_in when it was let go.
int toggle_check_out(LetterDefinition& letter, const char* user_id, bool currently_checked_out, bool* checked_in);

// The sent-letter activity, filled (without the sequence) for today.
void fill_sent_letter_activity(ActivityRecord& activity, const ContactRecord& contact, const LetterDefinition& letter,
                               bool faxed, uint16_t fixed_length, uint16_t max_length);
// Writes it into P4.DAT of the activity directory under the first free
// sequence of the day, or over the same letter's activity of the day;
// then the contact's last (and first) activity when the user may change
// it. false when nothing was written.
bool record_sent_letter(ContactRecord& contact, const LetterDefinition& letter, bool faxed);
