// The current form's ten key labels and help ids set aside for a window or
// an editor that shows keys of its own, and put back when it ends.
#pragma once

#include <cstdint>

#include "lib/forms/form_layout.h"

class SavedKeys {
public:
    // Saves both lists and clears them (no form held: nothing happens).
    SavedKeys();
    ~SavedKeys();
    SavedKeys(const SavedKeys&) = delete;
    SavedKeys& operator=(const SavedKeys&) = delete;
    // The label and the help id of F1 to F10 while the keys are set aside.
    void label(uint16_t function_key, const char* text);
    void help(uint16_t function_key, const char* help_id);

private:
    FormDefinition* form_ = nullptr;
    char labels_[kFormKeys][kFormLabelWidth] = {};
    char help_[kFormKeys][kFormHelpIdWidth] = {};
};
