// pm_batch(batch): a held-back batch of an accelerated file read as a table
// of (data, k) rows in key order, so the whole batch goes into the file in
// one INSERT ... SELECT instead of one statement a record.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

namespace recman::detail {

class BulkLoad;

// Makes pm_batch known to the connection.
int register_batch_table(sqlite3* db);
// Binds the sorted batch as parameter `index` of a statement that reads it.
int bind_batch(sqlite3_stmt* st, int index, const BulkLoad* batch);

}  // namespace recman::detail
