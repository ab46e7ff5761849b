// Opening and closing the desk's ten-handle table.
#include "desk/desk_handles.h"

#include <string>

#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"

namespace {

// Fills the desk's handle table from a fixed list of files and empties it again. Each open goes
// through one helper, which reports a failure and yields a handle or 0. The run settings must hold
// their directories before the table is opened.
struct DeskFile {
    DeskSlot slot;
    const char* directory;   // nullptr: the current directory
    const char* name;
    int16_t mode;
};

int open_one(const std::string& path, int16_t mode) {
    int handle = 0;
    const int16_t st = check_file_error(("open " + path).c_str(), 0, open_file(&handle, path.c_str(), mode));
    // A file that was already open counts as success and its handle is used; any other status
    // gives 0, the table's mark for a closed slot.
    return st == 0 || st == kAlreadyOpen ? handle : 0;
}

}  // namespace

void open_desk_handles(DeskHandles& handles, const char* selection_path) {
    const RunSettings& rs = run_settings();
    const DeskFile files[] = {
        {kDeskControl, nullptr, "CONTROL.SYS", kModeReadOnly},
        {kDeskHelp, nullptr, "HELP.SYS", kModeReadOnly},
        {kDeskVolume, nullptr, "VOLUME.SYS", kModeNormal},
        {kDeskContacts, rs.data_dir, "P1.DAT", kModeNormal},
        {kDeskCompanies, rs.data_dir, "P2.DAT", kModeNormal},
        {kDeskCodes, rs.data_dir, "P3.DAT", kModeReadOnly},
        {kDeskActivities, rs.activity_dir, "P4.DAT", kModeNormal},
    };
    for (const DeskFile& f : files)
        handles[f.slot] = open_one(f.directory ? join_path(f.directory, f.name) : f.name, f.mode);
    // The company screen takes a company out of the selection (F10, F2).
    if (selection_path != nullptr && selection_path[0] != '\0')
        handles[kDeskSelection] = open_one(selection_path, kModeNormal);
}

void close_desk_handles(DeskHandles& handles) {
    // The reference lets the zero reach the table, so a second call finds nothing to close.
    for (int& h : handles.slot) {
        if (h != 0) close_file(h);
        h = 0;
    }
}
