// One record-manager file as a SQLite database: the records under their
// stable addresses (in record_codec's form where the file's application id
// says so, as they are in older files), one index per key path over
// the translated key bytes, and the prepared statements every operation
// runs. No statement is left open between calls; a read snapshot may be
// kept across calls while the file's shared change counter stands still
// (see begin_read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recman/bulk_load.h"
#include "platform/recman/key_codec.h"
#include "platform/recman/record_locks.h"

struct sqlite3;
struct sqlite3_stmt;

namespace recman::detail {

// One record as read along a key path.
struct Row {
    uint32_t address = 0;
    std::string key;    // translated key of the path
    std::string data;
    bool placeholder = false;   // inserted as a lock's placeholder, not written since
};

// Bounds of a fetch. Addresses run from 1, so (key, 0) lies before every
// record with that key and (key, kAfterAll) after them.
constexpr int64_t kAfterAll = INT64_MAX;

// The order of the step operations: record addresses, as the records lie
// in the file. Rows fetched in it carry no key.
constexpr int kPhysicalPath = -2;

class FileStore {
public:
    FileStore() = default;
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Builds a new empty file beside `path` and puts it in its place.
    static int create(const std::string& path, const FileShape& shape);

    int open(const std::string& path);
    const FileShape& shape() const { return shape_; }
    ChangeCounter& counter() { return counter_; }
    // Accelerated files give up durability against power loss: their writes
    // are gathered into transactions of many, committed when the batch is
    // full, when another kind of open joins, and when the file is closed.
    void relax_durability(bool relaxed);

    // Rows of `path` strictly beyond (key, address) in the direction given,
    // in that order, appended to rows[count...]. A null key is the open end.
    // On kPhysicalPath the key is not used and `filter` (when given) chooses
    // the rows; *stopped tells that the fetch ended early: the filter asked
    // to read no further, or (watch_changes) another station changed the
    // file, when no row at all may have come yet.
    int fetch(int path, bool forward, const std::string* key, int64_t address, int limit,
              std::vector<Row>& rows, size_t& count, const StepFilter* filter = nullptr,
              bool* stopped = nullptr, bool watch_changes = true);
    int read(uint32_t address, std::string& data, bool& placeholder);   // 43 when there is none
    int insert(const uint8_t* data, size_t length, uint32_t& address, bool placeholder = false);
    int update(uint32_t address, const uint8_t* data, size_t length);  // 43 when gone
    int erase(uint32_t address);                                     // 43 when gone
    // In one write transaction: the first record whose key 0 equals the new
    // record's is updated (after may_update(its address) agrees, else 84),
    // or the record is inserted. `address` is the record's, `inserted` tells
    // which it was.
    template <typename MayUpdate>
    int write_by_key0(const uint8_t* data, size_t length, MayUpdate may_update, uint32_t& address, bool& inserted);
    // Inserts a placeholder and runs lock(address) before the commit, so no
    // other station ever sees it unlocked.
    template <typename Lock>
    int insert_placeholder(const uint8_t* data, size_t length, Lock lock, uint32_t& address);
    // Writes what is held back and ends the batch's transaction: done before
    // other kinds of open join and at close (closing: nothing more comes, so
    // the keys written need not be remembered). Answers the first failure.
    int commit_batch(bool closing = false);
    int count_records(uint32_t& count);
    int count_keys(int path, uint32_t& count);

    // A group: every write from begin_group to end_group in one write
    // transaction, taken at once (so a caller who groups several files
    // takes them in its own order) and seen by no other station before it
    // ends. A kill, abort_group or a close first takes it all back.
    // end_group can store, in the same commit, a mark under an owner's name
    // (value 0 removes it), which read_mark answers later: it tells a
    // resumed caller whether its group reached this file.
    int begin_group();
    int end_group(const std::string* owner, uint64_t value);
    void abort_group();
    bool grouped() const { return grouped_; }
    int read_mark(const std::string& owner, uint64_t& value);

    // Inserts an accelerated file with one unique key holds back: they are
    // written, sorted by key, when the batch is full and before anything
    // else is done with the file, and take their addresses then (insert
    // gives 0 for one held back; the engine asks address_of when needed).
    bool holds_back() const { return !bulk_.empty(); }
    // The key of the record the last insert held back (on its one path).
    const std::string* held_back_key() const { return bulk_.empty() ? nullptr : &bulk_key_; }
    int flush_held_back();
    // The address of the record whose key on `path` is `key`, or 0.
    int address_of(int path, const std::string& key, uint32_t& address);

    // Ends every store's kept read snapshot; called before the program
    // sleeps waiting for a key, so an idle station pins no old pages.
    static void release_read_snapshots();

    // Translated key of `path` for a record; false when the key is null.
    bool record_key(int path, const uint8_t* data, size_t length, std::string& out);
    // Translated form of the key bytes a caller gives in the key buffer.
    void caller_key(int path, const uint8_t* raw, std::string& out);

private:
    struct PathStatements {
        sqlite3_stmt* run_forward = nullptr;    // same key, later address
        sqlite3_stmt* run_backward = nullptr;   // same key, earlier address
        sqlite3_stmt* after = nullptr;          // greater keys, in order
        sqlite3_stmt* before = nullptr;         // smaller keys, in reverse order
        sqlite3_stmt* count = nullptr;
    };
    // Physical order: later and earlier addresses, plain and filtered.
    struct StepStatements {
        sqlite3_stmt* after = nullptr;
        sqlite3_stmt* before = nullptr;
        sqlite3_stmt* after_filtered = nullptr;
        sqlite3_stmt* before_filtered = nullptr;
    };
    int prepare_all();
    int path_statements(int path, PathStatements*& out);
    int step_statements();
    void bind_record(sqlite3_stmt* st, const uint8_t* data, size_t length);
    int bind_keys(sqlite3_stmt* st, int first, const uint8_t* data, size_t length);
    bool keeps_keys(uint32_t address, const uint8_t* data, size_t length);
    int write(sqlite3_stmt* st);
    // The write transaction of write_by_key0 and the lookup inside it.
    int begin_write();
    // BEGIN IMMEDIATE. While a write waits for another station's
    // transaction, that station's next group sees that this one waits.
    int begin_immediate();
    static int on_busy(void* store, int count);
    void end_write(bool commit);
    int first_with_key0(const uint8_t* data, size_t length, uint32_t& address);
    // The insert of write_by_key0 when key 0 is unique: *taken tells that a
    // record has that key already (or that it could not be tried), and
    // nothing was written.
    int insert_if_new(const uint8_t* data, size_t length, uint32_t& address, bool& taken);
    int insert_now(const uint8_t* data, size_t length, uint32_t& address, bool placeholder);
    bool loads_in_bulk() const;
    int hold_back(const uint8_t* data, size_t length);
    int write_held_back(bool remember = true);
    int begin_batch();
    void note_own_change() { counter_seen_ = counter_.value(); }
    void begin_read();
    void end_read();

    sqlite3* db_ = nullptr;
    std::string path_;
    FileShape shape_;
    ChangeCounter counter_;
    WaitingWriters waiting_;
    std::vector<PathStatements> paths_;
    StepStatements steps_;
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* insert_new_ = nullptr;   // insert unless key 0 is taken
    bool last_write_inserted_ = false;     // the last write by key 0 inserted its record
    sqlite3_stmt* insert_placeholder_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* update_data_ = nullptr;   // an update that keeps every key
    sqlite3_stmt* read_keys_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* find_key0_ = nullptr;
    sqlite3_stmt* write_batch_ = nullptr;  // a held-back batch in one statement
    std::string scratch_;
    std::string open_end_;   // the bound above every key of the longest path
    bool batching_ = false;
    int batch_writes_ = 0;
    bool grouped_ = false;            // a group's transaction is open
    int64_t busy_since_ns_ = 0;       // the wait for it began
    bool marks_made_ = false;         // the table of group marks is known to be there
    bool group_cache_ = false;        // the page cache was made larger for groups
    bool reading_ = false;            // a read transaction of our own is open
    uint64_t snapshot_version_ = 0;   // the change counter when it began
    int64_t snapshot_started_ns_ = 0;
    bool own_write_ = false;          // write_by_key0 began the transaction
    bool encoded_ = false;            // records are stored in record_codec's form
    std::string stored_scratch_;      // a record being written, in its stored form
    std::string filter_scratch_;      // a record being filtered, decoded
    bool marks_placeholders_ = false; // the file has the placeholder column (files made before it do not)
    BulkLoad bulk_;
    std::string bulk_key_;
    bool bulk_started_ = false;       // the first held-back insert has looked at the file
    uint64_t counter_seen_ = 0;       // the change counter after this store's own last change
};

template <typename MayUpdate>
int FileStore::write_by_key0(const uint8_t* data, size_t length, MayUpdate may_update, uint32_t& address,
                             bool& inserted) {
    if (int s = begin_write(); s != kOk) return s;
    // After an insert the next write is likely one too (a run of new
    // records): it is tried first, which spares the lookup.
    bool taken = true;
    if (last_write_inserted_) {
        if (int s = insert_if_new(data, length, address, taken); s != kOk || !taken) {
            inserted = s == kOk;
            end_write(s == kOk);
            return s;
        }
    }
    uint32_t found = 0;
    int s = first_with_key0(data, length, found);
    if (s == kOk && found != 0 && !may_update(found)) s = kRecordLocked;
    if (s == kOk) {
        inserted = found == 0;
        address = found;
        s = inserted ? insert_now(data, length, address, false) : update(found, data, length);
    }
    last_write_inserted_ = s == kOk && inserted;
    end_write(s == kOk);
    return s;
}

template <typename Lock>
int FileStore::insert_placeholder(const uint8_t* data, size_t length, Lock lock, uint32_t& address) {
    if (int s = begin_write(); s != kOk) return s;
    int s = insert_now(data, length, address, true);
    if (s == kOk && !lock(address)) s = kRecordLocked;
    end_write(s == kOk);
    return s;
}

}  // namespace recman::detail
