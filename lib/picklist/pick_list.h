// The lettered pick list: a framed window of the records of a code file
// whose keys begin with a prefix, 17 a page, each headed by a letter; the
// list descriptor that drives it, and the F7 label a coded field gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/messages/message_numbers.h"

constexpr int kListPageEntries = 17;
constexpr int kListPageStack = 10;
constexpr int kListLabelWidth = 12;

#pragma pack(push, 1)
// Also the code descriptor of a form field of validation kind 1 or 5.
struct ListDescriptor {
    char file_name[10];           // blank-padded: "P3.DAT", "CODES.SYS" ...
    char key_prefix[10];          // blank-padded
    uint16_t description_offset;  // within a record of the file
    uint8_t description_width;    // 0 means 20
    uint8_t description_column;   // where a form shows the description
    uint8_t description_row;
};
static_assert(sizeof(ListDescriptor) == 25);
static_assert(offsetof(ListDescriptor, file_name) == 0);
static_assert(offsetof(ListDescriptor, key_prefix) == 10);
static_assert(offsetof(ListDescriptor, description_offset) == 20);
static_assert(offsetof(ListDescriptor, description_width) == 22);
static_assert(offsetof(ListDescriptor, description_column) == 23);
static_assert(offsetof(ListDescriptor, description_row) == 24);
#pragma pack(pop)

// Fills a descriptor from plain texts (blank-padded into place).
ListDescriptor make_list_descriptor(const char* file_name, const char* prefix, uint16_t description_offset,
                                    uint8_t description_width);

// Runs the list. `value` (value_width characters, blank-padded) may be
// nullptr. Returns 1, or 0 when the file does not open or the window
// cannot be saved (message 30). *out_key is 13 when an entry was chosen,
// else 0; the value then holds the chosen code, or blanks when nothing was
// chosen and the value passed in is not a code of the file.
int pick_from_list(const ListDescriptor* descriptor, char* value, uint16_t* out_key, int value_width,
                   const char* title);

// The description width the list uses: 20 for P3.DAT, by the prefix's first
// character for CODES.SYS, else the descriptor's (0 meaning 20).
int list_description_width(const ListDescriptor& descriptor);

// The 12-character F7 label for a list over this file and prefix, or
// nullptr when the label is to stay as it is.
const char* list_key_label(const char* file_name, const char* prefix);
// Writes that label into the current form's F7 label (form offset 124).
void set_list_key_label(const char* file_name, const char* prefix);

// Reads the record with this key (path 0) into record, then positions the
// file on key path 1 at the record's table letter and description.
int16_t start_by_description(int handle, const char* key, void* record);

// The path a list's file is opened by. Code and definition files live in
// the database's directories (P1-P4.DAT and DDB/DCB.SYS in the data or
// activity directory, P5-P7.DAT and CP5-CP7.DAT in the definitions
// directory); any other name, or one with a directory part, is taken from
// the current directory as given. Static buffer.
const char* list_file_path(const char* file_name);
