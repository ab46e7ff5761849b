// The desk's own editor of a letter's text pages: one page of the chain
// in a window of 15 lines, words wrapped at the letter's line width with
// field references not counted, paragraphs reflowed, lines centred, field
// references picked from the letter dictionary, and pages added, inserted
// and deleted in the chain.
#pragma once

#include <cstdint>

#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"

// Edits the letter's pages (lines per page `lines`, 16 to 99). Returns
// F10 after saving, Esc without saving the current page, 0 when there was
// no memory for the page buffer.
uint16_t run_letter_editor(LetterDefinition& letter, int p5, int p6, int control_handle,
                           const FieldDictionary& dictionary, int lines);
