// rekey's journal of a move in progress: which contact goes from which
// number to which, and the activity whose copy is being inserted, kept in
// a small file beside P1.DAT so that a run killed at any moment is
// finished, each change once, the next time rekey starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

#pragma pack(push, 1)
struct MoveJournal {
    char magic[4];                                   // "RKJ1"
    char old_number[kRecordIdSize];
    char new_number[kRecordIdSize];
    char activity_old_key[kActivityKeyLength];       // the activity in flight, or zeros
    char activity_new_key[kActivityKeyLength];       // the key its copy is inserted under
    unsigned char unused[128 - 4 - 2 * kRecordIdSize - 2 * kActivityKeyLength];
};
#pragma pack(pop)
static_assert(sizeof(MoveJournal) == 128);
static_assert(offsetof(MoveJournal, old_number) == 4);
static_assert(offsetof(MoveJournal, new_number) == 14);
static_assert(offsetof(MoveJournal, activity_old_key) == 24);
static_assert(offsetof(MoveJournal, activity_new_key) == 43);

// The journal's DOS path for a move: "RK", the old number in hex and the
// extension .RUN, in the data directory. The old number is held while its
// move runs, so two stations never share a journal.
std::string journal_path(const char* data_dir, const char* old_number);
// The journals in the data directory, as DOS paths, in name order.
std::vector<std::string> journal_paths(const char* data_dir);

// Reads the journal: true with its contents when one is there and whole.
bool read_move_journal(const std::string& path, MoveJournal* out);
// Writes the whole journal, flushed to the disk before it returns; false
// when it could not be written (the move must not start then).
bool write_move_journal(const std::string& path, const MoveJournal& journal);
// The move is done: the journal goes.
void remove_move_journal(const std::string& path);
