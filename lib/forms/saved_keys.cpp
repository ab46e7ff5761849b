// Setting the current form's key labels and help ids aside and back.
#include "lib/forms/saved_keys.h"

#include <cstring>

#include "lib/forms/form_engine.h"
#include "lib/records/record_text.h"
#include "platform/keyboard/key_codes.h"

// Moves the form's key labels and help ids into this object and blanks the form's own copies, so
// that keys not set through label or help show nothing. The form pointer taken here serves until
// the destructor, so that form must outlive the object.
SavedKeys::SavedKeys() {
    form_ = current_form();
    if (!form_) return;
    std::memcpy(labels_, form_->key_labels, sizeof labels_);
    std::memcpy(help_, form_->help_ids, sizeof help_);
    std::memset(form_->key_labels, ' ', sizeof form_->key_labels);
    std::memset(form_->help_ids, ' ', sizeof form_->help_ids);
}

SavedKeys::~SavedKeys() {
    if (!form_) return;
    std::memcpy(form_->key_labels, labels_, sizeof labels_);
    std::memcpy(form_->help_ids, help_, sizeof help_);
}

void SavedKeys::label(uint16_t function_key, const char* text) {
    // The distance from F1 is the row, F1 giving row 0, so function_key must lie within F1 to F10.
    if (form_) put_text(form_->key_labels[key_difference(function_key, keys::kF1)], kFormLabelWidth, text);
}

void SavedKeys::help(uint16_t function_key, const char* help_id) {
    if (form_) put_text(form_->help_ids[key_difference(function_key, keys::kF1)], kFormHelpIdWidth, help_id);
}
