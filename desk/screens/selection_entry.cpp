// Finding and deleting the shown company's entry of the selection file.
#include "desk/screens/selection_entry.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"

// Entries are read in sort order through their records, as the browse
// reads them; a selected company deleted since has no entry to find.
std::string selection_entry_of(const DeskHandles& h, const CompanyRecord& shown) {
    if (!has_selection(h)) return "";
    const int sort = h[kDeskSelection];
    const int data = h[kDeskCompanies];
    std::unique_ptr<CompanyRecord> read(new (std::nothrow) CompanyRecord());
    if (!read) return "";
    check_file_error("start", sort, start_read(sort, 0, ""));
    while (check_file_error("read", data, read_forward(data, sort, read.get(), sizeof *read)) == 0) {
        if (std::memcmp(read->company_number, shown.company_number, kRecordIdSize) != 0) continue;
        char key[kKeyBufferSize + 1];
        check_file_error("read key", sort, read_key(sort, key));
        return key;
    }
    return "";
}

void delete_selection_entry(const DeskHandles& h, const std::string& key) {
    if (key.empty() || !has_selection(h)) return;
    check_file_error("delete", h[kDeskSelection], delete_record(h[kDeskSelection], key.c_str()));
}
