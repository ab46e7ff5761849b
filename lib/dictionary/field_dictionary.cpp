// Loading DDB.SYS and DCB.SYS into the numbered field slots, with the
// activity fields of a contact dictionary, and binding a field table.
// A stored list that does not fit is refused rather than trusted.
#include "lib/dictionary/field_dictionary.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"

namespace {
// Reads a field list record from a dictionary file, checks it and moves its entries up until an
// entry's index equals its field number. Both public loaders go through load_dictionary, which
// reads into a work buffer, copies the start of it into the caller's dictionary and lets
// arrange_field_dictionary check and shift it in place. bind_stored_fields works from the shifted
// slots, so it has to follow a load; it turns their offsets into pointers into one record.
struct SystemField {
    int number;
    const char* name;
    uint8_t type;
    uint8_t length;
    uint8_t decimals;
};

// The values come from the current activity, so their offsets stay 0.
constexpr SystemField kActivityFields[] = {
    {12, "Activity Date  ", kDate, 8, 0},  {13, "Activity Code  ", kUpperAlpha, 3, 0},
    {14, "Follow-up Date ", kDate, 8, 0},  {15, "Follow-up Code ", kUpperAlpha, 3, 0},
    {16, "Amount         ", kDollar, 8, 2}, {17, "Comment Lines  ", kAlpha, 78, 0},
    {18, "Account Rep    ", kUpperAlpha, 3, 0}, {19, "Completed On   ", kDate, 8, 0},
    {20, "Completed By   ", kUpperAlpha, 3, 0},
};

// Every stored value must lie inside the record buffer it is bound to.
bool entries_fit_record_buffer(const FieldEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        // Offsets count from the byte after the length word, hence the 2. A date at offset 100
        // ends at 2 + 100 + 8 = 110, whatever its stored length says.
        const size_t end = 2 + size_t{entries[i].offset} + field_value_size(entries[i].type, entries[i].length);
        if (end > kRecordBufferSize) return false;
    }
    return true;
}

// The directory trimmed, a backslash when it is longer than a drive, the name.
std::string joined_to_data_dir(const char* file_name) {
    const char* dir = run_settings().data_dir;
    std::string path(dir, strnlen(dir, sizeof run_settings().data_dir));
    while (!path.empty() && path.back() == ' ') path.pop_back();
    // "C:" gives "C:DDB.SYS", while "C:\DATA" gives "C:\DATA\DDB.SYS".
    if (path.size() > 2) path += '\\';
    return path + file_name;
}

// The check runs only on a nonzero status, and its answer replaces that status; with no check the
// status passes through.
int16_t passed(FileErrorCheck check, const char* operation, int handle, int16_t status) {
    return check && status != 0 ? check(operation, handle, status) : status;
}

int16_t load_dictionary(FieldDictionary& dictionary, const char* file_name, const char* open_text,
                        FileErrorCheck check) {
    std::memset(&dictionary, 0, sizeof dictionary);
    const bool company = strncasecmp(file_name, kCompanyDictionaryFile, sizeof kCompanyDictionaryFile - 1) == 0;

    std::string path = joined_to_data_dir(file_name);
    std::vector<char> path_buffer(path.begin(), path.end());
    path_buffer.push_back('\0');
    int handle = 0;
    int16_t status = passed(check, open_text, 0, open_file(&handle, path_buffer.data(), kModeReadOnly));
    if (status != 0 && status != kAlreadyOpen) return status;
    // A file that was already open stays open for its other user; only a handle opened by this
    // call is closed below.
    const bool opened_here = status == 0;

    // The stored record may be longer than the dictionary buffer.
    const FileControlBlock* block = file_block(handle);
    // At least the 4462 bytes copied out below, so that copy stays inside the buffer even when no
    // control block is found.
    std::vector<unsigned char> work(std::max<size_t>(sizeof dictionary, block ? block->max_record_length : 0), 0);
    status = passed(check, "read", handle,
                    read_record(handle, company ? kCompanyDictionaryKey : kContactDictionaryKey, work.data(),
                                static_cast<uint16_t>(work.size())));
    if (status == 0) {
        std::memcpy(&dictionary, work.data(), sizeof dictionary);
        status = arrange_field_dictionary(dictionary, !company);
        // The check's answer is dropped here, so the caller still gets the damage status.
        if (status != 0) passed(check, "dictionary fields", handle, status);
    } else {
        // Nothing was read: the user is told, and the zeroed list still
        // gets its system slots.
        show_message_box(kMsgDictionaryMissing);
        // A zeroed list has a count of 0 and passes the checks, leaving a field count of 21. The
        // result is ignored so that the read's status is the one returned.
        arrange_field_dictionary(dictionary, !company);
    }
    if (opened_here) close_file(handle);
    return status;
}
}  // namespace

int16_t arrange_field_dictionary(FieldDictionary& dictionary, bool contact) {
    const int count = dictionary.field_count;
    const size_t stored_bytes = kDictionaryHeadSize + size_t{22} * count;
    // The count is tested first because the last test indexes entries by it and would otherwise
    // run past the 200 slots. Ten fields need 62 + 22 * 10 = 282 bytes of record length; an empty
    // list is exempt, as a zeroed dictionary has length 0.
    const bool fits = count <= kMaxStoredFields && (count == 0 || stored_bytes <= dictionary.length) &&
                      entries_fit_record_buffer(dictionary.entries, count);
    if (!fits) {
        std::memset(&dictionary, 0, sizeof dictionary);
        return kDictionaryDamaged;
    }
    // Source and target overlap, so memcpy would not do: 30 fields go from slots 0 to 29 into 21
    // to 50.
    std::memmove(&dictionary.entries[kFirstStoredField], &dictionary.entries[0], sizeof(FieldEntry) * count);
    std::memset(&dictionary.entries[count + kFirstStoredField], 0,
                sizeof(FieldEntry) * (kDictionarySlots - kFirstStoredField - count));
    // The low slots still hold the unshifted entries, so they are cleared after the move and
    // before the activity fields go in.
    std::memset(&dictionary.entries[0], 0, sizeof(FieldEntry) * kFirstStoredField);
    dictionary.field_count = static_cast<uint16_t>(count + kFirstStoredField);
    if (!contact) return 0;
    for (const SystemField& f : kActivityFields) {
        FieldEntry& e = dictionary.entries[f.number];
        std::memcpy(e.name, f.name, sizeof e.name);
        e.type = f.type;
        e.length = f.length;
        e.decimals = f.decimals;
    }
    return 0;
}

int16_t read_field_definition(int handle, const char* name, size_t width, FieldDefinition& out) {
    char key[kDictionaryKeyLength + 1] = {};
    // The name is cut or padded with blanks to 15 characters, which with the "F" fills the
    // 16-character key.
    std::snprintf(key, sizeof key, "F%-15.15s", std::string(name, strnlen(name, width)).c_str());
    for (char* p = key; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    std::memset(&out, 0, sizeof out);
    return read_record(handle, key, &out, sizeof out);
}

int16_t load_field_dictionary(FieldDictionary& dictionary, const char* file_name, FileErrorCheck check) {
    return load_dictionary(dictionary, file_name, "open ddb", check);
}

int16_t load_company_dictionary(FieldDictionary& dictionary, FileErrorCheck check) {
    return load_dictionary(dictionary, kCompanyDictionaryFile, "open dcb", check);
}

void bind_stored_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record) {
    const int count = std::min<int>(dictionary.field_count, kDictionarySlots);
    for (int n = kFirstStoredField; n < count; ++n) {
        const FieldEntry& e = dictionary.entries[n];
        // The width is settled at binding time, so a phone field keeps it until the table is bound
        // again, even if EUROPHON changes.
        table[n] = {record + 2 + e.offset, field_display_width(e.type, e.length)};
    }
}
