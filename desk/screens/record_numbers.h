// New records on the desk: the sales territories that give a new or
// unassigned record its account rep by zip code, and the numbers new
// companies and contacts get from the counter record "06" of VOLUME.SYS,
// drawn under its named lock, after asking the user when the comm file
// says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desk/screens/desk_context.h"

constexpr int kTerritoryEntries = 100;
constexpr size_t kTerritoryTableOffset = 14;

#pragma pack(push, 1)
struct TerritoryEntry {
    char low_zip[10];
    char high_zip[10];
    char rep[3];                 // the first three characters of an owner code
    char unused;
};
struct TerritoryTable {
    TerritoryEntry entries[kTerritoryEntries];
};
#pragma pack(pop)
static_assert(sizeof(TerritoryEntry) == 24);
static_assert(offsetof(TerritoryEntry, high_zip) == 10);
static_assert(offsetof(TerritoryEntry, rep) == 20);
static_assert(sizeof(TerritoryTable) == 2400);

constexpr size_t kZipOffset = offsetof(ContactRecord, address_block) + offsetof(AddressBlock, zip);
static_assert(kZipOffset == 154 && kZipOffset == offsetof(CompanyRecord, address_block) + offsetof(AddressBlock, zip));

// VOLUME.SYS "41" + database name; false when the database has none.
bool load_territory_table(int volume_handle, TerritoryTable* table);

// 1 when it set the rep initials (the first three characters of the owner
// at owner_offset) from the first territory whose bounds hold the zip. A
// new record's initials are chosen afresh: the territory's rep, or, when
// no territory holds the zip, the user's own when record security is on.
// An existing record's initials are filled only while they are blank.
int assign_rep_by_territory(const TerritoryTable* table, void* record, size_t zip_offset, size_t owner_offset,
                            bool new_record);

// A number not yet on file, into the record's number: the letters (and
// '_') the number begins with, or the comm file's default prefix, and the
// counter right-aligned after them, shown at row 4, column 13 when `show`.
// The counter lock is waited for a bounded time; when it stays taken, or
// the counter has no room left after the prefix, a message says so and the
// number is left as it was. 0 when a number was given.
int next_company_number(CompanyRecord& shown, const DeskHandles& handles, bool show);
int next_contact_number(ContactRecord& shown, const DeskHandles& handles, bool show);

// Asks for a new number in a box ("Enter a new", the prompt, "or press
// <F3>"), unless the comm file says new numbers are not asked for; F3
// draws the next number. 1 when the record's number is not blank.
int ask_new_company_number(CompanyRecord& record, const DeskHandles& handles);
int ask_new_contact_number(ContactRecord& record, const DeskHandles& handles);
