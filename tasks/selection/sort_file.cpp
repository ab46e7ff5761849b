// The sort file's name, removal and creation. The record manager keeps
// files of its own beside it: removal goes through its remove.
#include "tasks/selection/sort_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"
#include "platform/recman/remove_file.h"

namespace {

// An already open file counts as success, because its handle is usable; the caller must then leave
// the closing to its owner.
bool ok(int16_t status) { return status == 0 || status == kAlreadyOpen; }

}  // namespace

void build_sort_file_path(char* out) {
    const RunSettings& rs = run_settings();
    // The size leaves room for a full-length user code, the suffix and the NUL. The zero fill ends
    // the code even when it fills its field, which trim_right and strcat rely on.
    char name[sizeof rs.user_code + sizeof kSortFileSuffix] = {};
    std::memcpy(name, rs.user_code, strnlen(rs.user_code, sizeof rs.user_code));
    trim_right(name);
    std::strcat(name, kSortFileSuffix);
    std::snprintf(out, kPathSize + 1, "%s", join_path(rs.definitions_dir, name));
}

bool delete_sort_file(const char* path) {
    if (path == nullptr || path[0] == '\0') return true;
    recman::remove_file(dos::to_linux_path(path));
    // What the removal returns is not looked at: the path itself decides, so a file that never
    // existed counts as removed.
    return !dos::path_exists(path);
}

SortFileState prepare_sort_file(const char* path, int key_length, int ask, int* handle, bool* borrowed) {
    *handle = 0;
    *borrowed = false;
    int old = 0;
    int16_t mode = kModeAccelerated;
    const int16_t found = open_file(&old, path, kModeReadOnly);
    if (ok(found)) {
        char answer = 'N';
        // Only the low byte of the answer is the character, and y counts as Y. Without ask the
        // answer stays N and the old file is replaced unasked.
        if (ask) answer = static_cast<char>(std::toupper(report_message(kMsgKeepSortFile) & 0xFF));
        // Only a handle opened here is closed; one that was open before belongs to someone else.
        if (found == 0) close_file(old);
        if (answer == 'Y') return SortFileState::kKept;
        mode = kModeNormal;
    }
    if (!delete_sort_file(path)) {
        report_message(kMsgSortFileStuck);
        return SortFileState::kRefused;
    }
    int16_t st = create_file(path, static_cast<uint16_t>(key_length), 0, 0);
    // A status that check_file_error answers with 0 does not stop the run, and the open is still
    // tried.
    if (st != 0 && check_file_error("create P8.SRT", 0, st) != 0) return SortFileState::kRefused;
    st = open_file(handle, path, mode);
    *borrowed = st == kAlreadyOpen;
    if (!ok(st) && check_file_error("open P8.SRT", *handle, st) != 0) return SortFileState::kRefused;
    return SortFileState::kReady;
}
