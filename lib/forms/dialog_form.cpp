// Dialog forms: reading one under the fatal report, and the key help of
// the form in the form block.
#include "lib/forms/dialog_form.h"

#include <cstring>

#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "platform/keyboard/key_codes.h"

int16_t read_dialog_form(int control_handle, const char* form_id, const char* operation) {
    const int16_t st = read_form(control_handle, form_id);
    // A damaged form is not drawn; the dialog goes on without it.
    return st == kDamagedRecord ? st : check_file_error(operation, control_handle, st);
}

void show_form_key_help(uint16_t key) {
    const FormDefinition* form = current_form();
    if (form == nullptr) return;
    const int n = key_difference(key, keys::kShiftF1);
    if (n < 0 || n >= kFormKeys || is_blank(form->key_labels[n], kFormLabelWidth)) return;
    char id[kFormHelpIdWidth + 1] = {};
    std::memcpy(id, form->help_ids[n], kFormHelpIdWidth);
    show_help(id);
}
