// The notes editor of the activity screen: the 60 note lines of the
// working activity in an 11-line window (rows 10 to 20), with line insert
// and delete, fill, centring, split, word wrap and paragraph reflow. Owns
// the last window top, kept for the whole run.
#pragma once

#include <cstdint>

#include "desk/activities/activity_storage.h"
#include "desk/desk_handles.h"

using NoteLines = char[kNoteLines][kNoteLineSize];

// The activity screen's fields from 13 on stand for note line field - 13.
constexpr int kFirstNoteField = 13;

// Edits from the line that `current_field` stands for until a leaving key,
// which it returns; `current_field` then says where the activity screen
// goes on: 13 + the cursor's line (Esc, F9, F10, Alt-F2), 6 (Home, or
// below line 59) or 12 (above line 0).
uint16_t edit_notes(NoteLines& notes, int* current_field, DeskHandles& handles, ContactRecord& contact);

// The same with the notes editor's own key labels and help keys on the
// current form, and the keystroke macros of the keys the editor uses set
// aside; both are put back afterwards.
uint16_t edit_notes_with_own_keys(NoteLines& notes, int* current_field, DeskHandles& handles,
                                  ContactRecord& contact);

// Forgets the window top (a new run of the program starts at 0).
void reset_notes_window();

// The steps on the lines alone (line numbers 0 to 59), for the screen and
// the tests: insert a blank line at k (false from 59 on); reflow the
// paragraph around k; centre line k; the last window top and row that show
// the last line with text.
bool insert_notes_line(NoteLines& notes, int k);
void format_paragraph(NoteLines& notes, int k);
void centre_notes_line(NoteLines& notes, int k);
void last_notes_line_place(const NoteLines& notes, int* top, int* row);
