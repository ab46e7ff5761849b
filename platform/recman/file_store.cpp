// SQLite access of the engine: schema, create-and-replace, prepared
// statements, and the mapping of SQLite's results to the record manager's
// statuses. Every write is one autocommit statement, so each is atomic.
#include "platform/recman/file_store.h"

#include "platform/recman/batch_table.h"
#include "platform/recman/record_codec.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace recman::detail {
namespace {

// The application id marks the files this engine made and the form of
// their records: files made before the encoded form hold them as they are,
// and keep doing so. An engine of that time refuses the new id (30) rather
// than take encoded bytes for records.
constexpr int kApplicationIdPlain = 0x504D5246;
constexpr int kApplicationIdEncoded = 0x504D5245;
constexpr int kBusyWaitMs = 50;
// How long a group waits, at most, for the stations that wait to write.
constexpr int kLetInMs = 100;
// The journal is folded into the file when it holds this many bytes,
// whatever the file's page size.
constexpr int64_t kCheckpointBytes = 40'960'000;
// A kept snapshot is given up after this long, so a long walk does not hold
// back the journal's checkpoints.
constexpr int64_t kSnapshotNs = 100'000'000;

int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The open stores, for releasing their snapshots together.
std::vector<FileStore*>& open_stores() {
    static std::vector<FileStore*> stores;
    return stores;
}

// A filtered fetch in progress: its filter runs inside SQLite, where a
// snapshot must not be given up under it.
int g_filtering = 0;

// The argument of pm_accept: the filter of one fetch, and whether it asked
// to read no further. A fetch also ends as soon as another station has
// changed the file (the read goes on from a fresh look), so the filter
// comes to each record as it is when the walk reaches it; the row it ends
// on is then not taken.
struct FilterRun {
    const StepFilter* filter;
    const ChangeCounter* counter;
    uint64_t version;
    bool stop;
    bool drop_last;
    std::string* decoded;   // the record's bytes when the file holds them encoded
    bool damaged;           // a stored record did not decode
};
constexpr char kFilterPointer[] = "pellmark-step-filter";

// pm_accept(filter, address, data): the caller's filter over the record
// bytes where they lie, so a record it refuses is never copied out.
void accept_row(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* run = static_cast<FilterRun*>(sqlite3_value_pointer(argv[0], kFilterPointer));
    if (run == nullptr || run->filter == nullptr || run->filter->accept == nullptr) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (run->stop) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (run->counter != nullptr && run->counter->value() != run->version) {
        run->stop = run->drop_last = true;
        sqlite3_result_int(ctx, 1);
        return;
    }
    const void* data = sqlite3_value_blob(argv[2]);
    int n = sqlite3_value_bytes(argv[2]);
    const StepFilter& f = *run->filter;
    size_t into = kDecodeRefused;
    if (run->decoded != nullptr && f.buffer != nullptr)
        into = decode_record_into(static_cast<const uint8_t*>(data), static_cast<size_t>(n),
                                  static_cast<uint8_t*>(f.buffer), f.buffer_size);
    if (into != kDecodeRefused) {
        data = f.buffer;
        n = static_cast<int>(into);
    } else if (run->decoded != nullptr) {
        // Too long for the buffer, or damaged: decode_record tells which.
        if (!decode_record(static_cast<const uint8_t*>(data), static_cast<size_t>(n), *run->decoded)) {
            run->stop = run->damaged = true;
            sqlite3_result_int(ctx, 1);
            return;
        }
        data = run->decoded->data();
        n = static_cast<int>(run->decoded->size());
    }
    const int verdict = f.accept(f.context, static_cast<uint32_t>(sqlite3_value_int64(argv[1])), data,
                                 static_cast<uint16_t>(std::min(n, 0xFFFF)));
    if (verdict == kFilterTakeAndStop) run->stop = true;
    sqlite3_result_int(ctx, verdict != kFilterPass);
}

int status_of(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return kOk;
    case SQLITE_BUSY: case SQLITE_LOCKED: return kFileLocked;
    case SQLITE_CONSTRAINT: return kDuplicateKey;
    case SQLITE_FULL: return kDiskFull;
    case SQLITE_READONLY: case SQLITE_PERM: return kAccessDenied;
    case SQLITE_NOTADB: return kNotRecordManagerFile;
    default: return kIoError;
    }
}

std::string column(int n) { return "k" + std::to_string(n); }

// The SQLite page of a new file. Larger pages read a whole file faster but
// make every single-record write log more bytes and slow the walks of the
// window: measured, 4096 serves the mix best. With records stored encoded,
// 8192 left the reports within the noise and made a one-record update
// cost nearly twice the CPU.
constexpr int kPageSize = 4096;

bool sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}


int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

int prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
}

// Resets a statement when it goes out of scope, ending its read.
struct Using {
    sqlite3_stmt* st;
    ~Using() { sqlite3_reset(st); }
};

// False when an encoded record does not decode (a damaged file).
bool append_row(std::vector<Row>& rows, size_t& count, uint32_t address, const void* key, int key_length,
                const void* data, int data_length, bool placeholder, bool encoded) {
    if (count == rows.size()) rows.emplace_back();
    Row& r = rows[count++];
    r.address = address;
    if (key_length > 0) r.key.assign(static_cast<const char*>(key), static_cast<size_t>(key_length));
    else r.key.clear();
    r.placeholder = placeholder;
    if (encoded) return decode_record(static_cast<const uint8_t*>(data), static_cast<size_t>(data_length), r.data);
    r.data.assign(static_cast<const char*>(data), static_cast<size_t>(data_length));
    return true;
}

}  // namespace

FileStore::~FileStore() {
    auto& stores = open_stores();
    stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
    // A group never ended is not written, as if its program had been killed.
    if (grouped_) abort_group();
    commit_batch();
    for (PathStatements& p : paths_)
        for (sqlite3_stmt* st : {p.run_forward, p.run_backward, p.after, p.before, p.count}) sqlite3_finalize(st);
    for (sqlite3_stmt* st : {steps_.after, steps_.before, steps_.after_filtered, steps_.before_filtered})
        sqlite3_finalize(st);
    for (sqlite3_stmt* st :
         {read_, insert_, insert_new_, insert_placeholder_, update_, update_data_, read_keys_, erase_, count_, find_key0_,
          write_batch_})
        sqlite3_finalize(st);
    // An accelerated file is left with its log as it is (a sort file's next
    // readers read through it, and the file goes with its log at the end of
    // the run) rather than this close copying every page it wrote again; the
    // next station to close it last folds the log in, as any last close does.
    if (db_ && batching_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The last close folds the log into the file, which then looks changed
    // on disk: a count still right for it is kept under its new look.
    const uint64_t version = counter_.value();
    uint32_t count = 0;
    const bool counted = db_ && counter_.counted(version, file_identity(path_), count);
    if (db_) sqlite3_close_v2(db_);
    if (counted && counter_.value() == version) counter_.keep_count(version, file_identity(path_), count);
}


// The new file is built privately beside the old one without a journal,
// made durable with one sync, then renamed into place: a crash leaves either
// the old file or the whole new one.
namespace {

// The mode and group that a new file of path's directory takes: those of
// the directory's registry BTPARMS.SYS, when there is one and it is not
// the file being made.
bool directory_model(const std::string& path, struct stat* out) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string model = dir + "BTPARMS.SYS";
    if (model == path) return false;
    return ::stat(model.c_str(), out) == 0 && S_ISREG(out->st_mode);
}

}  // namespace

int FileStore::create(const std::string& path, const FileShape& shape) {
    const std::string temp = path + ".new-" + std::to_string(getpid());
    std::remove(temp.c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    std::string sql = "PRAGMA page_size=" + std::to_string(kPageSize) +
                      "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=" +
                      std::to_string(kApplicationIdEncoded) +
                      "; BEGIN; CREATE TABLE shape(spec BLOB NOT NULL);"
                      " CREATE TABLE records(addr INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL,"
                      " placeholder INTEGER NOT NULL DEFAULT 0";
    for (size_t i = 0; i < shape.paths.size(); ++i) sql += ", " + column(static_cast<int>(i)) + " BLOB";
    sql += ");";
    for (size_t i = 0; i < shape.paths.size(); ++i) {
        const std::string k = column(static_cast<int>(i));
        // A unique index carries the address anyway; duplicates need it for their order.
        sql += shape.paths[i].duplicates ? " CREATE INDEX key" + k + " ON records(" + k + ", addr);"
                                         : " CREATE UNIQUE INDEX key" + k + " ON records(" + k + ");";
    }
    if (rc == SQLITE_OK) rc = exec(db, sql);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string spec = encode_shape(shape);
        rc = sqlite3_prepare_v2(db, "INSERT INTO shape VALUES(?1)", -1, &st, nullptr);
        if (rc == SQLITE_OK) sqlite3_bind_blob(st, 1, spec.data(), static_cast<int>(spec.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_finalize(st);
    }
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT; PRAGMA journal_mode=WAL");
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    if (rc == SQLITE_OK && !sync_file(temp)) rc = SQLITE_IOERR;
    // The new file is as open to others as the one it replaces, or as the
    // directory's data files (its registry stands for them), whatever the
    // user's umask and never more; in a directory without any, as the
    // umask allows (SQLite alone would make it 0644 whatever the umask).
    if (rc == SQLITE_OK) {
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 || directory_model(path, &old)) {
            if (chown(temp.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0) {
                // not in that group: the file keeps the creator's
            }
            chmod(temp.c_str(), old.st_mode & 0666);
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            chmod(temp.c_str(), 0666 & ~mask);
        }
    }
    // The old file's journal must not be taken for the new file's.
    if (rc == SQLITE_OK) {
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        if (std::rename(temp.c_str(), path.c_str()) != 0) rc = SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK) {
        std::remove(temp.c_str());
        std::remove((temp + "-wal").c_str());
        std::remove((temp + "-shm").c_str());
        return kCreateIoError;
    }
    return kOk;
}

int FileStore::open(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return kIoError;
    }
    sqlite3_busy_handler(db_, &FileStore::on_busy, this);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st, nullptr);
    int id = 0;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) id = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return rc == SQLITE_NOTADB ? kNotRecordManagerFile : status_of(rc);
    if (id != kApplicationIdPlain && id != kApplicationIdEncoded) return kNotRecordManagerFile;
    encoded_ = id == kApplicationIdEncoded;

    rc = sqlite3_prepare_v2(db_, "SELECT spec FROM shape", -1, &st, nullptr);
    int status = kNotRecordManagerFile;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        status = parse_shape(static_cast<const uint8_t*>(sqlite3_column_blob(st, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(st, 0)), shape_) == kOk
                     ? kOk
                     : kNotRecordManagerFile;
    else if (rc != SQLITE_OK && rc != SQLITE_DONE)
        status = status_of(rc);
    sqlite3_finalize(st);
    if (status != kOk) return status;

    {
        sqlite3_stmt* probe = nullptr;
        marks_placeholders_ = sqlite3_prepare_v2(db_, "SELECT placeholder FROM records LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
    }
    exec(db_, "PRAGMA synchronous=NORMAL");
    // Every normal write is its own commit; checkpointing (two syncs each)
    // after every thousand pages cost a quarter of a long run of inserts.
    // The journal stays bounded, at about 40 MB.
    int page_size = 4096;
    if (sqlite3_prepare_v2(db_, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        page_size = std::max(512, sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    exec(db_, "PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointBytes / page_size));
    register_batch_table(db_);
    sqlite3_create_function_v2(db_, "pm_accept", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, accept_row, nullptr,
                               nullptr, nullptr);
    uint16_t longest = 0;
    for (const KeyPath& p : shape_.paths) longest = std::max(longest, p.length);
    open_end_.assign(longest + 1u, '\xFF');
    path_ = path;
    counter_.map(lock_path_for(path));
    waiting_.open(lock_path_for(path));
    open_stores().push_back(this);
    return prepare_all();
}

namespace {

// A statement to make, unless made already.
struct ToPrepare {
    sqlite3_stmt** st;
    std::string sql;
};

// In order, each once: a set that failed half way is finished on the next use.
template <size_t N>
int prepare_missing(sqlite3* db, const ToPrepare (&all)[N]) {
    int rc = SQLITE_OK;
    for (const ToPrepare& m : all)
        if (rc == SQLITE_OK && *m.st == nullptr) rc = prepare(db, m.sql, m.st);
    return status_of(rc);
}

}  // namespace

// A key's statements, and those of the physical walk, are made when first
// used: most opens use one key or none.
int FileStore::path_statements(int path, PathStatements*& out) {
    PathStatements& p = paths_[static_cast<size_t>(path)];
    out = &p;
    if (p.count != nullptr) return kOk;   // made last
    const std::string k = column(path);
    const std::string from =
        "SELECT addr, " + k + ", data, " + (marks_placeholders_ ? "placeholder" : "0") + " FROM records WHERE ";
    return prepare_missing(db_, {
        {&p.run_forward, from + k + " = ?1 AND addr > ?2 ORDER BY addr LIMIT ?3"},
        {&p.run_backward, from + k + " = ?1 AND addr < ?2 ORDER BY addr DESC LIMIT ?3"},
        {&p.after, from + k + " > ?1 ORDER BY " + k + ", addr LIMIT ?2"},
        {&p.before, from + k + " < ?1 ORDER BY " + k + " DESC, addr DESC LIMIT ?2"},
        {&p.count, "SELECT count(" + k + ") FROM records"},
    });
}

int FileStore::step_statements() {
    if (steps_.before_filtered != nullptr) return kOk;   // made last
    const std::string from =
        std::string("SELECT addr, NULL, data, ") + (marks_placeholders_ ? "placeholder" : "0") + " FROM records WHERE ";
    const std::string filtered = " AND pm_accept(?3, addr, data)";
    return prepare_missing(db_, {
        {&steps_.after, from + "addr > ?1 ORDER BY addr LIMIT ?2"},
        {&steps_.before, from + "addr < ?1 ORDER BY addr DESC LIMIT ?2"},
        {&steps_.after_filtered, from + "addr > ?1" + filtered + " ORDER BY addr LIMIT ?2"},
        {&steps_.before_filtered, from + "addr < ?1" + filtered + " ORDER BY addr DESC LIMIT ?2"},
    });
}

int FileStore::prepare_all() {
    const int n = static_cast<int>(shape_.paths.size());
    paths_.resize(static_cast<size_t>(n));
    int rc = SQLITE_OK;
    std::string columns, values, sets;
    for (int i = 0; i < n; ++i) {
        columns += ", " + column(i);
        values += ", ?" + std::to_string(i + 2);
        sets += ", " + column(i) + " = ?" + std::to_string(i + 2);
    }
    const std::string mark = marks_placeholders_ ? "placeholder" : "0";
    if (rc == SQLITE_OK) rc = prepare(db_, "SELECT data, " + mark + " FROM records WHERE addr = ?1", &read_);
    if (rc == SQLITE_OK)
        rc = prepare(db_, "INSERT INTO records(data" + columns + ") VALUES(?1" + values + ")", &insert_);
    // A write by key 0 on a file whose key 0 is unique tries the insert
    // first: a new record then takes one statement, not a lookup and an insert.
    if (rc == SQLITE_OK && n > 0 && !shape_.paths[0].duplicates && !shape_.paths[0].nullable)
        rc = prepare(db_, "INSERT INTO records(data" + columns + ") VALUES(?1" + values + ") ON CONFLICT(" + column(0) +
                              ") DO NOTHING",
                     &insert_new_);
    if (rc == SQLITE_OK && marks_placeholders_)
        rc = prepare(db_, "INSERT INTO records(data" + columns + ", placeholder) VALUES(?1" + values + ", 1)",
                     &insert_placeholder_);
    // A write ends a placeholder.
    if (rc == SQLITE_OK)
        rc = prepare(db_, "UPDATE records SET data = ?1" + sets + (marks_placeholders_ ? ", placeholder = 0" : "") +
                              " WHERE addr = ?" + std::to_string(n + 2),
                     &update_);
    // Most updates keep every key: then no index needs touching.
    if (rc == SQLITE_OK)
        rc = prepare(db_, "UPDATE records SET data = ?1" + std::string(marks_placeholders_ ? ", placeholder = 0" : "") +
                              " WHERE addr = ?2",
                     &update_data_);
    if (rc == SQLITE_OK && n > 0)
        rc = prepare(db_, "SELECT " + columns.substr(2) + " FROM records WHERE addr = ?1", &read_keys_);
    if (rc == SQLITE_OK) rc = prepare(db_, "DELETE FROM records WHERE addr = ?1", &erase_);
    if (rc == SQLITE_OK) rc = prepare(db_, "SELECT count(*) FROM records", &count_);
    if (rc == SQLITE_OK && n > 0)
        rc = prepare(db_, "SELECT addr FROM records WHERE " + column(0) + " = ?1 ORDER BY addr LIMIT 1", &find_key0_);
    // A batch in key order takes its addresses in that order.
    if (rc == SQLITE_OK && n == 1)
        rc = prepare(db_, "INSERT INTO records(data, " + column(0) + ") SELECT data, k FROM pm_batch(?1)",
                     &write_batch_);
    return status_of(rc);
}

void FileStore::relax_durability(bool relaxed) {
    if (grouped_) return;   // an open group keeps its own settings to its end
    end_read();
    if (!relaxed) commit_batch();
    batching_ = relaxed;
    exec(db_, relaxed ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
    // Batches reach the file sorted, so a small cache holds what they touch.
    exec(db_, relaxed ? "PRAGMA cache_size=-4096" : "PRAGMA cache_size=-2000");
}

int FileStore::commit_batch(bool closing) {
    if (grouped_) return kOk;   // a group ends only when its caller says so
    int status = kOk;
    if (db_ && !bulk_.empty()) {
        if (int s = write_held_back(!closing); s != kOk) status = s;
    }
    if (db_ && !sqlite3_get_autocommit(db_)) {
        // Not a kept read: the batch's writes. A station that read between
        // a write's counter moves and this commit read the file without
        // them, and must look again.
        const bool writes = !reading_;
        const int rc = exec(db_, "COMMIT");
        if (rc != SQLITE_OK) {
            if (status == kOk) status = status_of(rc);
            exec(db_, "ROLLBACK");
        }
        if (writes) {
            counter_.bump();
            note_own_change();
        }
    }
    batch_writes_ = 0;
    reading_ = false;
    return status;
}

int FileStore::begin_group() {
    if (grouped_) return kOk;
    if (int s = commit_batch(); s != kOk) return s;   // held-back inserts, a kept read
    // A group follows a group at once: a station that waits gets in first.
    waiting_.let_others_first(kLetInMs);
    if (int rc = begin_immediate(); rc != SQLITE_OK) return status_of(rc);
    grouped_ = true;
    // A group touches every index of the file for each of its many records:
    // measured on 100,000 new contacts, 8 MB of cache took a fifth off.
    if (!group_cache_) {
        exec(db_, "PRAGMA cache_size=-8192");
        group_cache_ = true;
    }
    return kOk;
}

int FileStore::begin_immediate() {
    const int rc = exec(db_, "BEGIN IMMEDIATE");
    waiting_.withdraw();
    return rc;
}

// SQLite's own wait, looking every millisecond rather than ever less often,
// so a station comes in soon after a transaction ends.
int FileStore::on_busy(void* store, int count) {
    auto* self = static_cast<FileStore*>(store);
    const int64_t now = monotonic_ns();
    if (count == 0) {
        self->busy_since_ns_ = now;
        self->waiting_.announce();
    }
    if (now - self->busy_since_ns_ >= int64_t{kBusyWaitMs} * 1'000'000) return 0;
    const struct timespec pause = {0, 1'000'000};
    nanosleep(&pause, nullptr);
    return 1;
}

int FileStore::end_group(const std::string* owner, uint64_t value) {
    if (!grouped_) return kOk;
    grouped_ = false;
    int rc = SQLITE_OK;
    if (owner != nullptr) {
        if (!marks_made_)
            rc = exec(db_, "CREATE TABLE IF NOT EXISTS group_marks(owner BLOB PRIMARY KEY, value INTEGER NOT NULL)"
                           " WITHOUT ROWID");
        marks_made_ = rc == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db_,
                                    value == 0 ? "DELETE FROM group_marks WHERE owner = ?1"
                                               : "INSERT OR REPLACE INTO group_marks VALUES(?1, ?2)",
                                    -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_blob(st, 1, owner->data(), static_cast<int>(owner->size()), SQLITE_STATIC);
            if (value != 0) sqlite3_bind_int64(st, 2, static_cast<int64_t>(value));
            rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
        }
        sqlite3_finalize(st);
    }
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(db_, "ROLLBACK");
        marks_made_ = false;
    }
    // Readers that took a snapshot while the group was open look again.
    counter_.bump();
    note_own_change();
    // Not "locked": the group is gone, and a caller must not try it again.
    const int status = status_of(rc);
    return status == kFileLocked ? kIoError : status;
}

void FileStore::abort_group() {
    if (!grouped_) return;
    grouped_ = false;
    marks_made_ = false;   // the table may have been made inside the group
    exec(db_, "ROLLBACK");
    counter_.bump();
    note_own_change();
}

int FileStore::read_mark(const std::string& owner, uint64_t& value) {
    value = 0;
    begin_read();
    sqlite3_stmt* st = nullptr;
    // No table: no group has marked this file.
    if (sqlite3_prepare_v2(db_, "SELECT value FROM group_marks WHERE owner = ?1", -1, &st, nullptr) != SQLITE_OK)
        return kOk;
    sqlite3_bind_blob(st, 1, owner.data(), static_cast<int>(owner.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) value = static_cast<uint64_t>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? kOk : status_of(rc);
}

// Each statement on its own would take and drop a read snapshot with its
// locks and checks: several system calls per record of a walk. The snapshot
// is kept instead while no station has written the file since it began
// (writers move the counter before and after each write, and the counter is
// read before the snapshot starts), so every read still sees every write
// made before it.
void FileStore::begin_read() {
    if (db_ == nullptr) return;
    const uint64_t version = counter_.value();
    if (reading_) {
        if (version == snapshot_version_ && monotonic_ns() - snapshot_started_ns_ < kSnapshotNs) return;
        end_read();
    }
    if (!sqlite3_get_autocommit(db_)) return;  // a batch of writes is open: it reads its own
    if (exec(db_, "BEGIN") != SQLITE_OK) return;
    reading_ = true;
    snapshot_version_ = version;
    snapshot_started_ns_ = monotonic_ns();
}

void FileStore::end_read() {
    if (!reading_) return;
    reading_ = false;
    if (db_ && !sqlite3_get_autocommit(db_)) exec(db_, "COMMIT");
}

void FileStore::release_read_snapshots() {
    if (g_filtering > 0) return;   // a filter is running inside a read
    for (FileStore* s : open_stores()) s->end_read();
}

int FileStore::fetch(int path, bool forward, const std::string* key, int64_t address, int limit,
                     std::vector<Row>& rows, size_t& count, const StepFilter* filter, bool* stopped,
                     bool watch_changes) {
    const uint64_t version = counter_.value();   // before the snapshot, as begin_read takes it
    begin_read();
    if (stopped) *stopped = false;
    if (path == kPhysicalPath) {
        if (int s = step_statements(); s != kOk) return s;
        FilterRun run{filter, watch_changes ? &counter_ : nullptr, version, false, false,
                      encoded_ ? &filter_scratch_ : nullptr, false};
        sqlite3_stmt* st = filter ? (forward ? steps_.after_filtered : steps_.before_filtered)
                                  : (forward ? steps_.after : steps_.before);
        Using use{st};
        sqlite3_bind_int64(st, 1, address);
        sqlite3_bind_int(st, 2, limit);
        if (filter) sqlite3_bind_pointer(st, 3, &run, kFilterPointer, nullptr);
        ++g_filtering;
        int rc;
        bool whole = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (run.drop_last || run.damaged) break;
            whole = append_row(rows, count, static_cast<uint32_t>(sqlite3_column_int64(st, 0)), nullptr, 0,
                               sqlite3_column_blob(st, 2), sqlite3_column_bytes(st, 2),
                               sqlite3_column_int(st, 3) != 0, encoded_);
            if (run.stop || !whole) break;
        }
        --g_filtering;
        if (filter) sqlite3_bind_null(st, 3);   // the run ends with this call
        if (stopped) *stopped = run.stop;
        if (!whole || run.damaged) return kIoError;
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? kOk : status_of(rc);
    }
    PathStatements* made = nullptr;
    if (int s = path_statements(path, made); s != kOk) return s;
    PathStatements& p = *made;
    const size_t start = count;
    auto take = [&](sqlite3_stmt* st) {
        Using use{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!append_row(rows, count, static_cast<uint32_t>(sqlite3_column_int64(st, 0)),
                            sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1), sqlite3_column_blob(st, 2),
                            sqlite3_column_bytes(st, 2), sqlite3_column_int(st, 3) != 0, encoded_))
                return static_cast<int>(kIoError);
        return rc == SQLITE_DONE ? kOk : status_of(rc);
    };
    const bool run_left = key != nullptr && (forward ? address != kAfterAll : address > 0);
    if (run_left) {
        sqlite3_stmt* st = forward ? p.run_forward : p.run_backward;
        sqlite3_bind_blob(st, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, address);
        sqlite3_bind_int(st, 3, limit);
        if (int s = take(st); s != kOk) return s;
    }
    const int left = limit - static_cast<int>(count - start);
    if (left <= 0) return kOk;
    sqlite3_stmt* st = forward ? p.after : p.before;
    if (key != nullptr)
        sqlite3_bind_blob(st, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
    else if (forward)
        sqlite3_bind_zeroblob(st, 1, 0);
    else
        sqlite3_bind_blob(st, 1, open_end_.data(), static_cast<int>(open_end_.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, left);
    return take(st);
}

int FileStore::read(uint32_t address, std::string& data, bool& placeholder) {
    begin_read();
    Using use{read_};
    sqlite3_bind_int64(read_, 1, address);
    int rc = sqlite3_step(read_);
    if (rc == SQLITE_DONE) return kInvalidRecordAddress;
    if (rc != SQLITE_ROW) return status_of(rc);
    placeholder = sqlite3_column_int(read_, 1) != 0;
    const auto* stored = static_cast<const uint8_t*>(sqlite3_column_blob(read_, 0));
    const auto length = static_cast<size_t>(sqlite3_column_bytes(read_, 0));
    if (encoded_) return decode_record(stored, length, data) ? kOk : kIoError;
    data.assign(reinterpret_cast<const char*>(stored), length);
    return kOk;
}

bool FileStore::record_key(int path, const uint8_t* data, size_t length, std::string& out) {
    const KeyPath& kp = shape_.paths[static_cast<size_t>(path)];
    uint8_t raw[256];
    raw_key(kp, data, length, raw);
    return collate_key(shape_, kp, raw, out);
}

void FileStore::caller_key(int path, const uint8_t* raw, std::string& out) {
    collate_key(shape_, shape_.paths[static_cast<size_t>(path)], raw, out, true);
}

// The record as the file holds it, bound to parameter 1 of a write.
void FileStore::bind_record(sqlite3_stmt* st, const uint8_t* data, size_t length) {
    if (encoded_) {
        encode_record(data, length, stored_scratch_);
        sqlite3_bind_blob(st, 1, stored_scratch_.data(), static_cast<int>(stored_scratch_.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_blob(st, 1, data, static_cast<int>(length), SQLITE_STATIC);
    }
}

int FileStore::bind_keys(sqlite3_stmt* st, int first, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < shape_.paths.size(); ++i) {
        const int at = first + static_cast<int>(i);
        if (record_key(static_cast<int>(i), data, length, scratch_))
            sqlite3_bind_blob(st, at, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, at);
    }
    return kOk;
}

// The counter moves before and after, so a reader whose read-ahead began
// between the two still sees the change.
int FileStore::write(sqlite3_stmt* st) {
    constexpr int kBatchSize = 65536;
    end_read();  // a write starts from the newest state, never an old snapshot
    if (batching_ && sqlite3_get_autocommit(db_)) {
        if (int rc = begin_immediate(); rc != SQLITE_OK) return status_of(rc);
    }
    Using use{st};
    counter_.bump();
    // A write on its own reads the file as it stood when the write began: a
    // station that committed while it waited for the lock leaves it a stale
    // view, which SQLite refuses at once rather than waiting. It starts
    // again, saying meanwhile that it waits, until its wait is over.
    const bool alone = sqlite3_get_autocommit(db_) != 0;
    const int64_t began = monotonic_ns();
    int rc = sqlite3_step(st);
    while (alone && rc == SQLITE_BUSY && monotonic_ns() - began < int64_t{kBusyWaitMs} * 1'000'000) {
        waiting_.announce();
        sqlite3_reset(st);
        rc = sqlite3_step(st);
    }
    waiting_.withdraw();
    counter_.bump();
    note_own_change();
    sqlite3_clear_bindings(st);
    const int status = rc == SQLITE_DONE ? kOk : status_of(sqlite3_extended_errcode(db_));
    if (batching_ && ++batch_writes_ >= kBatchSize) commit_batch();
    return status;
}

// A batch of an accelerated file is a write transaction already; otherwise
// the transaction is taken at once, so no other station writes between the
// lookup and the write.
int FileStore::begin_write() {
    if (int s = flush_held_back(); s != kOk) return s;
    end_read();
    own_write_ = false;
    if (!sqlite3_get_autocommit(db_)) return kOk;
    if (int rc = begin_immediate(); rc != SQLITE_OK) return status_of(rc);
    own_write_ = true;
    return kOk;
}

void FileStore::end_write(bool commit) {
    if (!own_write_) return;
    own_write_ = false;
    if (!commit || exec(db_, "COMMIT") != SQLITE_OK) exec(db_, "ROLLBACK");
    // Readers that took a snapshot between the write and its commit look again.
    counter_.bump();
    note_own_change();
}

int FileStore::insert_if_new(const uint8_t* data, size_t length, uint32_t& address, bool& taken) {
    taken = true;
    if (insert_new_ == nullptr || !record_key(0, data, length, scratch_)) return kOk;
    bind_record(insert_new_, data, length);
    bind_keys(insert_new_, 2, data, length);
    const int s = write(insert_new_);
    if (s != kOk) return s;
    taken = sqlite3_changes(db_) == 0;
    if (!taken) address = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
    return kOk;
}

int FileStore::first_with_key0(const uint8_t* data, size_t length, uint32_t& address) {
    address = 0;
    if (find_key0_ == nullptr) return kInvalidKeyNumber;
    if (!record_key(0, data, length, scratch_)) return kOk;   // a null key matches no record
    return address_of(0, scratch_, address);
}

int FileStore::insert(const uint8_t* data, size_t length, uint32_t& address, bool placeholder) {
    if (!placeholder && loads_in_bulk()) {
        address = 0;
        return hold_back(data, length);
    }
    if (int s = flush_held_back(); s != kOk) return s;
    return insert_now(data, length, address, placeholder);
}

int FileStore::insert_now(const uint8_t* data, size_t length, uint32_t& address, bool placeholder) {
    sqlite3_stmt* st = placeholder && insert_placeholder_ ? insert_placeholder_ : insert_;
    bind_record(st, data, length);
    bind_keys(st, 2, data, length);
    int s = write(st);
    if (s == kOk) address = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
    return s;
}

// Whether the stored record at `address` has the keys that these bytes
// give on every path (false when it cannot tell).
bool FileStore::keeps_keys(uint32_t address, const uint8_t* data, size_t length) {
    if (read_keys_ == nullptr) return true;
    begin_read();
    Using use{read_keys_};
    sqlite3_bind_int64(read_keys_, 1, address);
    if (sqlite3_step(read_keys_) != SQLITE_ROW) return false;
    for (size_t i = 0; i < shape_.paths.size(); ++i) {
        const int at = static_cast<int>(i);
        const bool stored_null = sqlite3_column_type(read_keys_, at) == SQLITE_NULL;
        const bool has_key = record_key(at, data, length, scratch_);
        if (stored_null != !has_key) return false;
        if (has_key && (static_cast<size_t>(sqlite3_column_bytes(read_keys_, at)) != scratch_.size() ||
                        std::memcmp(sqlite3_column_blob(read_keys_, at), scratch_.data(), scratch_.size()) != 0))
            return false;
    }
    return true;
}

int FileStore::update(uint32_t address, const uint8_t* data, size_t length) {
    if (int s = flush_held_back(); s != kOk) return s;
    if (keeps_keys(address, data, length)) {
        bind_record(update_data_, data, length);
        sqlite3_bind_int64(update_data_, 2, address);
        int s = write(update_data_);
        if (s == kOk && sqlite3_changes(db_) == 0) return kInvalidRecordAddress;
        return s;
    }
    bulk_.set_covers_stored(false);   // the record may have taken a key the filter never saw
    bind_record(update_, data, length);
    bind_keys(update_, 2, data, length);
    sqlite3_bind_int64(update_, static_cast<int>(shape_.paths.size()) + 2, address);
    int s = write(update_);
    if (s == kOk && sqlite3_changes(db_) == 0) return kInvalidRecordAddress;
    return s;
}

int FileStore::erase(uint32_t address) {
    if (int s = flush_held_back(); s != kOk) return s;
    sqlite3_bind_int64(erase_, 1, address);
    int s = write(erase_);
    if (s == kOk && sqlite3_changes(db_) == 0) return kInvalidRecordAddress;
    return s;
}

// Counting reads a whole index: a count kept beside the change counter is
// used while no station has written since it was made and the file on disk
// is the one counted.
int FileStore::count_records(uint32_t& count) {
    const uint64_t version = counter_.value();   // before the snapshot, as begin_read takes it
    const uint64_t identity = file_identity(path_);
    if (counter_.counted(version, identity, count)) return kOk;
    begin_read();
    Using use{count_};
    int rc = sqlite3_step(count_);
    if (rc != SQLITE_ROW) return status_of(rc);
    count = static_cast<uint32_t>(sqlite3_column_int64(count_, 0));
    counter_.keep_count(version, identity, count);
    return kOk;
}

int FileStore::count_keys(int path, uint32_t& count) {
    begin_read();
    PathStatements* p = nullptr;
    if (int s = path_statements(path, p); s != kOk) return s;
    sqlite3_stmt* st = p->count;
    Using use{st};
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) return status_of(rc);
    count = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    return kOk;
}

}  // namespace recman::detail

namespace recman::detail {

// Only a file that every user opened accelerated, with one unique key that
// no record leaves out: then each insert can be told at once whether its
// key is taken, and the batch holds nothing anybody else could look for.
bool FileStore::loads_in_bulk() const {
    return batching_ && shape_.paths.size() == 1 && !shape_.paths[0].duplicates && !shape_.paths[0].nullable &&
           write_batch_ != nullptr && find_key0_ != nullptr;
}

// The batch is written inside one write transaction, so no other station
// writes between an insert's duplicate test and the batch reaching the file.
int FileStore::begin_batch() {
    end_read();
    if (!sqlite3_get_autocommit(db_)) return kOk;
    if (int rc = begin_immediate(); rc != SQLITE_OK) return status_of(rc);
    // Another station wrote since this one last did: keys the filter never saw.
    if (counter_.value() != counter_seen_) bulk_.set_covers_stored(false);
    return kOk;
}

int FileStore::hold_back(const uint8_t* data, size_t length) {
    if (!record_key(0, data, length, bulk_key_)) {   // no key: nothing to sort it by
        if (int s = flush_held_back(); s != kOk) return s;
        uint32_t address = 0;
        return insert_now(data, length, address, false);
    }
    // The batch holds records in their stored form; one that a batch entry
    // cannot hold (encoded past 64 KB) is written at once.
    if (encoded_) {
        encode_record(data, length, stored_scratch_);
        if (stored_scratch_.size() > 0xFFFF) {
            if (int s = flush_held_back(); s != kOk) return s;
            uint32_t address = 0;
            return insert_now(data, length, address, false);
        }
        data = reinterpret_cast<const uint8_t*>(stored_scratch_.data());
        length = stored_scratch_.size();
    }
    if (!bulk_.has_room(length, bulk_key_.size()))
        if (int s = flush_held_back(); s != kOk) return s;
    if (int s = begin_batch(); s != kOk) return s;
    if (!bulk_started_) {
        // The filter of stored keys can know them all only from an empty file.
        bulk_started_ = true;
        sqlite3_stmt* st = nullptr;
        bool empty = false;
        if (sqlite3_prepare_v2(db_, "SELECT NOT EXISTS(SELECT 1 FROM records)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            empty = sqlite3_column_int(st, 0) != 0;
        sqlite3_finalize(st);
        bulk_.set_covers_stored(empty);
        note_own_change();
    }
    const uint64_t hash = BulkLoad::hash(bulk_key_);
    if (bulk_.holds(bulk_key_, hash)) return kDuplicateKey;
    if (bulk_.may_be_stored(hash)) {
        uint32_t found = 0;
        if (int s = address_of(0, bulk_key_, found); s != kOk) return s;
        if (found != 0) return kDuplicateKey;
    }
    bulk_.add(bulk_key_, hash, data, length);
    return kOk;
}

// Writes the batch in key order, in one statement inside the open batch; a
// failure takes the whole batch back.
int FileStore::write_held_back(bool remember) {
    if (bulk_.empty()) return kOk;
    int s = begin_batch();
    if (s == kOk) {
        bulk_.sort();
        counter_.bump();
        {
            Using use{write_batch_};
            bind_batch(write_batch_, 1, &bulk_);
            if (sqlite3_step(write_batch_) != SQLITE_DONE) s = status_of(sqlite3_extended_errcode(db_));
            sqlite3_bind_null(write_batch_, 1);
        }
        counter_.bump();
        note_own_change();
        if (s == kOk && remember) bulk_.remember_batch();
        if (!remember) bulk_.set_covers_stored(false);
    }
    bulk_.clear();
    if (s != kOk) {
        exec(db_, "ROLLBACK");
        bulk_.set_covers_stored(false);
        batch_writes_ = 0;
    }
    return s;
}

int FileStore::flush_held_back() {
    if (bulk_.empty()) return kOk;
    return commit_batch();
}

int FileStore::address_of(int path, const std::string& key, uint32_t& address) {
    address = 0;
    if (path != 0 || find_key0_ == nullptr) return kInvalidKeyNumber;
    begin_read();
    Using use{find_key0_};
    sqlite3_bind_blob(find_key0_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(find_key0_);
    if (rc == SQLITE_ROW) address = static_cast<uint32_t>(sqlite3_column_int64(find_key0_, 0));
    else if (rc != SQLITE_DONE) return status_of(rc);
    return kOk;
}

}  // namespace recman::detail
