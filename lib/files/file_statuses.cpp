// The texts of the statuses, one table: what the fatal file-error report
// says of a status when the system's own error number would mislead.
#include "lib/files/file_statuses.h"

#include "platform/recman/recman.h"

namespace {

// One row of the table: a status number and its text, a literal that lives as long as the program
// and is not to be freed.
struct StatusText {
    int status;
    const char* text;
};

// The search takes the first row that matches, so a number listed twice would show the earlier
// text. kNotRegistered has no row under its own name; the text of kFileNotFound speaks of the
// missing registry entry as well. kBadHandle and kBadCloseHandle are separate numbers with the
// same text, so both need a row.
constexpr StatusText kTexts[] = {
    {recman::kInvalidOperation, "not an operation of the record manager"},
    {recman::kFileNotOpen, "the file is not open"},
    {recman::kKeyNotFound, "no record has this key"},
    {recman::kDuplicateKey, "a record with this key exists already"},
    {recman::kInvalidKeyNumber, "the file has no such key path"},
    {recman::kInvalidPositioning, "no current record"},
    {recman::kEndOfFile, "end of file"},
    {recman::kInvalidFileName, "the file name is not valid"},
    {recman::kFileNotFound, "file not found, or not listed in the BTPARMS.SYS of its directory"},
    {recman::kRecordManagerInactive, "the record manager is not loaded"},
    {recman::kDataBufferTooShort, "the record is longer than its buffer or the file allows"},
    {recman::kPositionBlockInUse, "the file is open already"},
    {recman::kKeyLength, "the key is too long for the page size"},
    {recman::kNotRecordManagerFile, "not a record-manager file"},
    {recman::kInvalidRecordAddress, "the record is no longer there"},
    {recman::kFileExists, "the file exists already"},
    {recman::kRecordLocked, "the record is locked by another station"},
    {recman::kFileLocked, "the file is locked by another station"},
    {recman::kIncompatibleMode, "the file is open in another mode"},
    {kReadOnlyHandle, "the file is open for reading only"},
    {kNoCollatingFile, "the collating sequence UPPER.ALT cannot be read"},
    {kBadHandle, "no file has this handle"},
    {kBadCloseHandle, "no file has this handle"},
    {kNoSlot, "no free file slot, or the slot holds no file"},
    {kCollatingCloseFailed, "UPPER.ALT cannot be closed"},
    {kDamagedRecord, "the record's length word cannot be right: a damaged record"},
    {kNoWorkBuffer, "no memory for a work buffer"},
    {kNoStatBuffer, "no memory for the statistics buffer"},
};

}  // namespace

const char* file_status_text(int status) {
    for (const StatusText& t : kTexts)
        if (t.status == status) return t.text;
    // A status without a row must give nullptr, not a general text: check_file_error takes nullptr
    // as the sign to show the system's error number instead.
    return nullptr;
}
