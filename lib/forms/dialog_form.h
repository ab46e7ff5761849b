// The fixed dialogs' forms of CONTROL.SYS as the programs use them: a
// form read into the form block with a damaged one left undrawn, and the
// help that Shift-F1 to Shift-F10 bring up from the current form's table.
#pragma once

#include <cstdint>

// Reads a dialog form of CONTROL.SYS into the form block; 0 when read. A
// damaged form gives its status (300); other statuses go through the
// fatal report.
// `operation` names the read in that report.
int16_t read_dialog_form(int control_handle, const char* form_id, const char* operation = "read");

// Shift-F1 to Shift-F10: the current form's help for that key, when the
// key has a label.
void show_form_key_help(uint16_t key);
