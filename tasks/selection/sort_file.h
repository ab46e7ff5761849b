// The per-user sort file of a run: its name (the user code and "P8.SRT"
// in the definitions directory), its removal, and a fresh one made for a
// selection, or the old one kept when the user says so.
#pragma once

#include <cstdint>

#include "lib/messages/message_numbers.h"

constexpr char kSortFileSuffix[] = "P8.SRT";

// The sort file of the run: the user code without its trailing blanks and
// "P8.SRT", in the definitions directory. out holds kPathSize + 1 bytes.
void build_sort_file_path(char* out);
// Removes the sort file (and what the record manager keeps beside it);
// true when no file of that name is left.
bool delete_sort_file(const char* path);

enum class SortFileState { kReady, kKept, kRefused };

// A fresh sort file with key length K, opened into *handle (accelerated
// when there was none before); or, with ask set and the user answering Y
// to message 231, the old one kept (*handle then 0). kRefused after a
// message or the fatal report. *borrowed: the handle was open already.
SortFileState prepare_sort_file(const char* path, int key_length, int ask, int* handle, bool* borrowed);
