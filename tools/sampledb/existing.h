// An existing database directory as sampledb reads it back through the
// file layer: its databases (VOLUME.SYS "01" records) and the stored
// field dictionaries, for --add and the --fields listing.
#pragma once

#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {

// A database directory that must be there: false (the reason in errors)
// when it is not; otherwise ctx.root is set to it.
bool existing_directory(const std::string& dir, BuildContext& ctx, std::vector<std::string>* errors);

// Fills ctx.databases from VOLUME.SYS of the current directory; false
// (with the reason in ctx) when it has none.
bool read_existing_databases(BuildContext& ctx);

// The stored dictionary of a database as the programs load it (fields
// numbered from 21, a contact dictionary's activity fields 12 to 20).
// kNone when the database has no such dictionary (no file, or a file
// without its field list), kFailed (reason in ctx) when it cannot be read.
// The code-table letter of each coded field, by field number, goes to
// *tables when given.
enum class Stored { kRead, kNone, kFailed };
Stored read_stored_dictionary(const DatabaseDirs& db, bool contact, FieldDictionary& out, BuildContext& ctx,
                              std::vector<char>* tables = nullptr);

// The stored fields 21 on as the writers use them (UPDATE steps of --add);
// none when the database has no such dictionary.
std::vector<DictField> stored_fields(const DatabaseDirs& db, bool contact, BuildContext& ctx);

}  // namespace sampledb
