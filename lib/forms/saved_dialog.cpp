// Saving and restoring the form, screen and active key around a dialog.
#include "lib/forms/saved_dialog.h"

#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/screen/screen_area.h"
#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"

// Two scope guards take state in their constructors and give it back in their destructors, so a
// dialog declares them before it reads or draws its own form, and each return path then restores
// the caller's.
SavedDialog::SavedDialog() : active_key_(form_active_key()) {
    const unsigned char* block = run_settings().form_block;
    if (block != nullptr) form_.assign(block, block + kFormBlockBytes);
    save_screen_area(&screen_, 0, 0, kScreenRows, kScreenColumns);
}

SavedDialog::~SavedDialog() {
    // The pointer is fetched again because only the form's bytes were kept; an empty form_ means
    // there was no block to save.
    unsigned char* block = run_settings().form_block;
    if (block != nullptr && !form_.empty()) std::memcpy(block, form_.data(), kFormBlockBytes);
    set_form_active_key(active_key_);
    restore_screen_area(screen_);
}

DialogFile::DialogFile(const char* name, bool writable) {
    const int16_t mode = writable ? kModeNormal : kModeReadOnly;
    int16_t status = open_file(&handle_, name, mode);
    if (status == kAlreadyOpen && writable) {
        const FileControlBlock* block = file_block(handle_);
        if (block != nullptr && block->open_mode == kModeReadOnly && close_noting(handle_, &callers_))
            status = open_file(&handle_, name, mode);
    }
    // With kAlreadyOpen the handle is usable but belongs to the caller, so the destructor must not
    // close it.
    opened_here_ = status == 0;
    if (status != 0 && status != kAlreadyOpen) handle_ = 0;
}

DialogFile::~DialogFile() {
    // The dialog's writable handle goes first, before the caller's read-only one is reopened.
    if (opened_here_) close_file(handle_);
    if (callers_.slot != 0) check_file_error("open", callers_.slot, reopen_closed_file(callers_));
}
