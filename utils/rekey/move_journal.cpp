// The journal file of a move: one 128-byte block written in place and
// flushed, so a kill leaves either the old contents or the new.
#include "utils/rekey/move_journal.h"

#include <cstdio>
#include <cstring>

#include "lib/dos/path_building.h"
#include "platform/commands/dos_wildcard.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"

namespace {
// Keeps one fixed-size journal block per move, in a file whose name is built from the old number.
// A starting run can thus list the journals by wildcard and read each back. Writing stamps the
// magic, and reading demands it along with the full length.
constexpr char kMagic[4] = {'R', 'K', 'J', '1'};
}

std::string journal_path(const char* data_dir, const char* old_number) {
    std::string name = "RK";
    char hex[3];
    // Ten bytes give twenty hex digits: "A" becomes 41 and a space 20, so blanks and punctuation
    // never reach the file name.
    for (size_t i = 0; i < kRecordIdSize; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(old_number[i]));
        name += hex;
    }
    return join_path(data_dir, (name + ".RUN").c_str());
}

std::vector<std::string> journal_paths(const char* data_dir) {
    std::vector<std::string> out;
    for (const std::string& linux_path : dos::matching_files(join_path(data_dir, "RK*.RUN"))) {
        const size_t slash = linux_path.find_last_of('/');
        // Only the file's own name is kept and joined to the DOS directory again, because the
        // matches come back as Linux paths.
        out.push_back(join_path(data_dir, linux_path.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
    }
    return out;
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
    // Stamped on a copy, so callers need not fill in the magic.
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
