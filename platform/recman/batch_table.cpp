// The eponymous virtual table pm_batch: one cursor over a sorted BulkLoad,
// reached through a pointer bound to its hidden argument column. It reads
// only; SQLite never writes through it.
#include "platform/recman/batch_table.h"

#include <sqlite3.h>

#include "platform/recman/bulk_load.h"

namespace recman::detail {
namespace {

// SQLite compares this tag by its text: filter gets the pointer back only if bind_batch bound it
// under the same string, and null otherwise.
constexpr char kBatchPointer[] = "pellmark-batch";
// These numbers follow the column order in the CREATE TABLE text that connect declares; change
// both together.
enum Column { kData = 0, kKey = 1, kBatchArgument = 2 };

// base must stay the first member, because SQLite holds only its address and the callbacks cast
// that back to BatchCursor. The batch is borrowed, so closing the cursor leaves it alone.
struct BatchCursor {
    sqlite3_vtab_cursor base;
    const BulkLoad* batch;
    size_t at;
};

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(data BLOB, k BLOB, batch HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (vtab == nullptr) return SQLITE_NOMEM;
    *vtab = sqlite3_vtab{};
    *out = vtab;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    sqlite3_free(vtab);
    return SQLITE_OK;
}

// The batch argument is required: without it there is nothing to read.
int best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    // argvIndex 1 makes SQLite pass the batch value to filter as argv[0]. omit stops it from
    // testing the equality again on each row, where column yields null for the batch and the test
    // would drop the row.
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == kBatchArgument && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            info->orderByConsumed = 0;
            return SQLITE_OK;
        }
    }
    // Rejects this plan only; SQLite may still find another in which the argument is usable.
    return SQLITE_CONSTRAINT;
}

int open_cursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = static_cast<BatchCursor*>(sqlite3_malloc(sizeof(BatchCursor)));
    if (c == nullptr) return SQLITE_NOMEM;
    *c = BatchCursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int close_cursor(sqlite3_vtab_cursor* cur) {
    sqlite3_free(cur);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<BatchCursor*>(cur);
    c->batch = argc > 0 ? static_cast<const BulkLoad*>(sqlite3_value_pointer(argv[0], kBatchPointer)) : nullptr;
    c->at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<BatchCursor*>(cur)->at;
    return SQLITE_OK;
}

// A null batch counts as ended at once, so SQLite never asks column for a row of it.
int eof(sqlite3_vtab_cursor* cur) {
    const auto* c = reinterpret_cast<const BatchCursor*>(cur);
    return c->batch == nullptr || c->at >= c->batch->size();
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int n) {
    const auto* c = reinterpret_cast<const BatchCursor*>(cur);
    const BulkLoad::Item item = c->batch->item(c->at);
    // SQLITE_STATIC means SQLite makes no copy here, so the bytes must stay in place while the row
    // is in use.
    if (n == kData) sqlite3_result_blob(ctx, item.data, static_cast<int>(item.length), SQLITE_STATIC);
    else if (n == kKey) sqlite3_result_blob(ctx, item.key.data(), static_cast<int>(item.key.size()), SQLITE_STATIC);
    else sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(reinterpret_cast<const BatchCursor*>(cur)->at);
    return SQLITE_OK;
}

sqlite3_module make_module() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xConnect = connect;   // no xCreate: eponymous only
    m.xBestIndex = best_index;
    m.xDisconnect = disconnect;
    m.xOpen = open_cursor;
    m.xClose = close_cursor;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

// SQLite keeps the address of this table, so it must outlive every connection it is registered
// with.
const sqlite3_module kModule = make_module();

}  // namespace

int register_batch_table(sqlite3* db) { return sqlite3_create_module_v2(db, "pm_batch", &kModule, nullptr, nullptr); }

// The null destructor leaves ownership with the caller, who must keep the batch alive while the
// statement can read it.
int bind_batch(sqlite3_stmt* st, int index, const BulkLoad* batch) {
    return sqlite3_bind_pointer(st, index, const_cast<BulkLoad*>(batch), kBatchPointer, nullptr);
}

}  // namespace recman::detail
