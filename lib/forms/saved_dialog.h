// What a dialog over another screen puts back when it ends: the form in the
// form block, the whole screen and the key bar's active key. The printer
// set-up and the mail header form both open over a running report.
#pragma once

#include <cstdint>
#include <vector>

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

// Opens a file of the installation directory unless it is open already:
// the handle (0 when it does not open) and whether this call opened it.
// With `writable`, a file open read-only is closed and opened again.
int open_for_dialog(const char* name, bool writable, bool* opened_here);
