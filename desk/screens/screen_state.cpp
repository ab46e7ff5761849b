// The named lock of the shown record and the saved copy of a new one.
#include "desk/screens/screen_state.h"

#include <cstdio>
#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"

// Ties the named lock on a data file to the record on screen, and tells whether that record may be
// written. Only the locked status makes taking a lock fail; any other goes through
// check_file_error. Holding a lock trusts the key noted in the file's control block first and
// falls back to taking it.
bool take_shown_lock(int handle, const char* number) {
    const int16_t st = lock_name(handle, number);
    if (st == recman::kRecordLocked) {
        show_message_box(kMsgRecordInUse, id_in_message(number));
        return false;
    }
    check_file_error("lock", handle, st);
    return true;
}

// Compares the first 10 characters of the noted key with the wanted number; a lock on another
// number is let go before this one is taken.
bool hold_shown_lock(int handle, const char* number) {
    if (run_settings().multi_user <= 1) return true;
    const FileControlBlock* fcb = file_block(handle);
    char key[kKeyBufferSize + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    if (fcb != nullptr && fcb->lock_held) {
        if (std::strncmp(reinterpret_cast<const char*>(fcb->lock_key), key, kRecordIdSize) == 0) return true;
        unlock_name(handle, reinterpret_cast<const char*>(fcb->lock_key));
    }
    return take_shown_lock(handle, key);
}

void release_shown_lock(int handle, const char* number) {
    if (file_block(handle) == nullptr) return;
    check_file_error("unlock", handle, unlock_name(handle, number));
}

// The 0xFF fill must come first, since the 12 bytes of length word and number and the three owner
// zeros are laid over it.
void mark_saved_as_new(unsigned char* saved, const unsigned char* shown, size_t owner_offset) {
    std::memset(saved, 0xFF, kRecordBufferSize);
    std::memcpy(saved, shown, 2 + kRecordIdSize);
    std::memset(saved + owner_offset, 0, 3);
}

// The next call overwrites the static buffer, so copy one number before asking for another.
const char* shown_number(const unsigned char* record) {
    static char number[kRecordIdSize + 1];
    std::memcpy(number, record + kRecordNumberOffset, kRecordIdSize);
    number[kRecordIdSize] = '\0';
    return number;
}

bool number_blank(const unsigned char* record) {
    return field_is_blank(reinterpret_cast<const char*>(record) + kRecordNumberOffset, kRecordIdSize);
}

std::string id_in_message(const char* id, size_t width) { return std::string(record_id_text(id, width)); }

int16_t claim_record(int handle, const char* key) {
    if (run_settings().multi_user > 1) return check_file_error("lock", handle, take_record_lock(handle, key));
    const int16_t st = test_record_lock(handle, key);
    // Any status but the locked one becomes 0 here.
    return st == recman::kRecordLocked ? st : 0;
}
