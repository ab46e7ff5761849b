// layoutprint's printout: one "File Layout" section for each field-list
// record ("f" keys) of an open dictionary file, through the shared report
// output, with its page breaks every 55 lines.
#pragma once

#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"

constexpr int kLayoutPageLines = 55;

// The lines of one section as printed: the heading block, the length-word
// row (unless the first field is a tiny integer), the field rows. A page
// break is the empty string (printer string 0), after which the two
// column-heading lines come again. `stamp` is the 14-character date and
// time, `name` the record's key without its first character. The counts
// are bounded by the record's length word and the buffer.
std::vector<std::string> layout_section_lines(const DictionaryRecord& record, const char* stamp, const char* name);

// The printer set-up (anything but F9 prints nothing), then every section
// to the report output. 0 when printed (or not wanted), 1 when the output
// could not be opened or not everything went out.
int print_file_layout(int dictionary_handle);
