// The journal file of a move: one 128-byte block written in place and
// flushed, so a kill leaves either the old contents or the new.
#include "utils/rekey/move_journal.h"

#include <cstring>

#include "lib/dos/path_building.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"

namespace {
constexpr char kMagic[4] = {'R', 'K', 'J', '1'};
}

std::string journal_path(const char* data_dir, const char* user_code) {
    char name[16];
    char id[4] = {};
    for (int i = 0; i < 3; ++i) {
        const char c = user_code[i];
        id[i] = (c == ' ' || c == '\0') ? 'X' : c;
    }
    std::snprintf(name, sizeof name, "REKEY%.3s.RUN", id);
    return join_path(data_dir, name);
}

bool read_move_journal(const std::string& path, MoveJournal* out) {
    if (!dos::path_exists(path)) return false;
    int error = 0;
    const int fd = dos::open_existing_block_file(path, &error);
    if (fd < 0) return false;
    const long got = dos::read_block(fd, 0, out, sizeof *out);
    dos::close_block_file(fd);
    return got == static_cast<long>(sizeof *out) && std::memcmp(out->magic, kMagic, sizeof kMagic) == 0;
}

bool write_move_journal(const std::string& path, const MoveJournal& journal) {
    MoveJournal j = journal;
    std::memcpy(j.magic, kMagic, sizeof kMagic);
    bool created = false;
    std::string reason;
    const int fd = dos::open_block_file(path, &created, &reason);
    if (fd < 0) return false;
    const bool ok = dos::write_block(fd, 0, &j, sizeof j) == static_cast<long>(sizeof j);
    dos::close_block_file(fd);
    return ok;
}

void remove_move_journal(const std::string& path) { dos::remove_file(path); }
