// The form engine: reading a form into the form block (a CONTROL.SYS
// dialog or a VOLUME.SYS record screen), drawing it, painting, clearing and
// defaulting its values, and editing its fields by type with movement,
// help, the F7 list and validation. Every key it does not handle goes back
// to the caller. Record buffers are passed as a table of four pointers.
#pragma once

#include <cstdint>

#include "lib/forms/form_layout.h"

using FormRecords = unsigned char* const*;   // four record buffers (entries may be nullptr)

// --- reading forms (the key bar source is installed by the first read) ---
// CONTROL.SYS: the record of a 6-character form id; the status of the read
// (300 when the record is not a usable form; the block is then zeroed).
int16_t read_form(int control_handle, const char* form_id);
// VOLUME.SYS: a record screen under its 12-character key, moved 12 bytes
// down so its form lies in the block as a CONTROL.SYS form would.
int16_t read_screen_form(int volume_handle, const char* key);
// Puts the form engine's key labels under draw_key_bar.
void install_form_key_bar();
// The key (0 to 9, -1 none) that the key bar shows as active.
void set_form_active_key(int key_index);
int form_active_key();

// --- screen ---
void draw_form();
void paint_form_values(int first, int last, FormRecords records);
void clear_form_fields(int first);
const char* format_field_value(FormField* field, const unsigned char* value, int value_index);
// 1 when the code was found or the value is blank, else 0. With `copy` the
// description goes into that screen copy with `attribute`, otherwise to
// the screen in the data colour.
int show_code_description(FormField* field, const unsigned char* value, uint8_t attribute, uint16_t* copy);

// --- values ---
void clear_record_fields(int first, int last, FormRecords records);
int check_value_in_list(FormField* field, const unsigned char* value);
int check_value_in_range(FormField* field, const unsigned char* value);

// --- editing ---
uint16_t edit_form_field(FormField* field, FormRecords records, int row, int column, int value_index);
uint16_t edit_form(int first, int last, int start, int* current_field, int* next_field, FormRecords records);

// The field a key moves to from `index` among fields first..last (pure
// movement: the table of edit_form). *key is replaced for Home (Enter) and
// End (Left); *ends is set when the key ends the editing loop.
int next_field_index(const std::vector<FormField*>& fields, int first, int last, int index, uint16_t* key,
                     bool eurochar, bool* ends);

// Editors of the multi-value fields, the repeating field and the text in a
// window. Until the module that owns them registers them, such fields are
// edited as their first value.
using MultiValueEditor = uint16_t (*)(FormField* field, FormRecords records);
void set_multi_value_editors(MultiValueEditor repeating, MultiValueEditor text_window);
