// Finding and deleting the shown company's entry of the selection file.
#include "desk/screens/selection_entry.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"

namespace {

// The sort key of the shown company's entry into key; false when none.
// Entries are read in sort order through their records, as the browse
// reads them; a selected company deleted since has no entry to find.
bool find_entry(const DeskHandles& h, const CompanyRecord& shown, char (&key)[kKeyBufferSize + 1]) {
    if (!has_selection(h)) return false;
    const int sort = h[kDeskSelection];
    const int data = h[kDeskCompanies];
    std::unique_ptr<CompanyRecord> read(new (std::nothrow) CompanyRecord());
    if (!read) return false;
    check_file_error("start", sort, start_read(sort, 0, ""));
    while (check_file_error("read", data, read_forward(data, sort, read.get(), sizeof *read)) == 0) {
        if (std::memcmp(read->company_number, shown.company_number, kRecordIdSize) != 0) continue;
        check_file_error("read key", sort, read_key(sort, key));
        return true;
    }
    return false;
}

}  // namespace

bool in_selection(const DeskHandles& handles, const CompanyRecord& shown) {
    char key[kKeyBufferSize + 1];
    return find_entry(handles, shown, key);
}

bool drop_from_selection(const DeskHandles& handles, const CompanyRecord& shown) {
    char key[kKeyBufferSize + 1];
    if (!find_entry(handles, shown, key)) return false;
    check_file_error("delete", handles[kDeskSelection], delete_record(handles[kDeskSelection], key));
    return true;
}
