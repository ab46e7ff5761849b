// What a dialog over another screen puts back when it ends: the form in the
// form block, the whole screen and the key bar's active key. The printer
// set-up and the mail header form both open over a running report.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/files/closed_file.h"

class SavedDialog {
public:
    SavedDialog();
    ~SavedDialog();
    SavedDialog(const SavedDialog&) = delete;
    SavedDialog& operator=(const SavedDialog&) = delete;
private:
    std::vector<unsigned char> form_;
    uint16_t* screen_ = nullptr;
    int active_key_ = -1;
};

// A file of the installation directory for a dialog's time: opened unless
// it is open already (then that handle is used). Writable, a file the
// caller holds read-only is closed and opened for writing, and at the end
// opened read-only again in the caller's slot, so the caller's handle
// still works after the dialog.
class DialogFile {
public:
    DialogFile(const char* name, bool writable);
    ~DialogFile();
    DialogFile(const DialogFile&) = delete;
    DialogFile& operator=(const DialogFile&) = delete;
    int handle() const { return handle_; }   // 0 when it does not open
private:
    int handle_ = 0;
    bool opened_here_ = false;
    ClosedFile callers_ = {};
};
