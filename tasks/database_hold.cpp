// The database hold: one byte of STATIONS.RUN per database name, read-locked
// (shared) by multi-user programs and write-locked by a single-user one. The
// lock file takes the mode and group of the database's P1.DAT.
#include "tasks/database_hold.h"

#include <cerrno>
#include <cstring>

#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/run_lock.h"

namespace {

constexpr char kHoldFile[] = "STATIONS.RUN";
int g_fd = -1;

std::string database_shown(const RunSettings& rs) {
    std::string name(rs.database_name, strnlen(rs.database_name, sizeof rs.database_name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

DatabaseHold hold_database_for_run(std::string* why) {
    release_database_hold();
    const RunSettings& rs = run_settings();
    const std::string file = join_path(rs.data_dir, kHoldFile);
    const std::string like = join_path(rs.data_dir, "P1.DAT");
    const bool alone = rs.multi_user <= 1;
    const std::string name = database_shown(rs);
    const int st = dos::take_run_lock(file, like, "database " + name, &g_fd,
                                      alone ? dos::RunLockKind::kExclusive : dos::RunLockKind::kShared);
    if (st == dos::kRunLockHeld) return DatabaseHold::kHeld;
    if (st == dos::kRunLockBusy) {
        if (why)
            *why = alone ? "Database " + name + " is in use at another station: start in multi-user mode"
                         : "Database " + name + " is in use at a single-user station: start again once it has ended";
        return alone ? DatabaseHold::kInUse : DatabaseHold::kHeldAlone;
    }
    // A lock file that cannot be made (a directory this user may only read):
    // a multi-user run goes on under its record locks; a single-user one
    // cannot know it is alone.
    if (!alone) return DatabaseHold::kHeld;
    if (why) *why = "Database " + name + " cannot be held for this station: " + file + ": " + std::strerror(errno);
    return DatabaseHold::kFailed;
}

void release_database_hold() {
    dos::release_run_lock(g_fd);
    g_fd = -1;
}
