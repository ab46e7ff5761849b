// The form fields that hold more than one line and are edited in a framed
// window: a repeating field (several values of one type) and a multi-line
// text (type 16). Each saves and restores the screen, the form's key
// labels and help ids, and the field entry it adjusts for the window.
#pragma once

#include <cstdint>

#include "lib/forms/form_engine.h"

// Edits every value of a repeating field; returns the ending key (Enter
// for Esc, F10 and PgDn, so the form moves on).
uint16_t edit_repeating_field(FormField* field, FormRecords records, int row, int column);
// Edits a type-16 text in a window with the multi-line editor; F2, Esc and
// F10 come back as Enter.
uint16_t edit_text_window(FormField* field, FormRecords records, int row, int column);

// Hands both to the form engine; a program that shows forms calls it once
// at start (until then such fields are edited as their first value).
void install_text_windows();
