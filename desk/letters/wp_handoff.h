// The hand-off of a letter's document to the outside word processor: the
// merge field list "KV3-FLDS.<id>" that names every merge field number,
// and the batch "KV3-<id>.BAT" that starts the word processor on the
// document, both written into the current directory (private work files,
// removed however the run ends) and run through the DOS-command runner.
// The only writer of these two formats.
#pragma once

#include <string>

#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"

// The field list's lines (CR LF) for the stored dictionary entries of
// DDB.SYS, each field's definition read through `ddb` (a field without
// one is left out).
std::string merge_field_list_text(int ddb, const DictionaryRecord& stored, char merge_kind);

// The batch's lines (CR LF): "@echo off" unless WPTEST is set, the
// resident program around the word processor when "wp-tsr.exe" is in the
// current directory, the change to the program's drive and directory,
// and the program with the document.
std::string handoff_batch_text(const std::string& field_list_name, char merge_kind, unsigned char option,
                               const char* program_field, const std::string& document);

// F3 with an outside word processor: both files written (nothing when
// the system works with the built-in formatter), the batch run with the
// record manager left running, and both files deleted however it ends.
void hand_letter_to_word_processor(const LetterDefinition& letter);

// A field list and batch of this user that a killed desk left behind.
void remove_stale_handoff_files();
