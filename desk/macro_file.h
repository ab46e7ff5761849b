// The keystroke-macro file KV3.MAC: key names in angle brackets, typed
// text, definitions between BEGDEF and ENDDEF, TITLE comments, VFLD pauses
// and WAIT, turned into the entries of the keyboard's macro table.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kMacroFileName[] = "KV3.MAC";
constexpr int kMacroNameMax = 20;           // characters a name may hold
constexpr size_t kMacroWorkCodes = 4096;    // trigger, sequence and terminator of one definition
// The most of KV3.MAC that is read: a larger file (or one that never ends)
// is no macro file, and is refused with a message.
constexpr size_t kMacroFileMaxBytes = 1024 * 1024;

// Markers of the file that never stand in a sequence.
constexpr uint16_t kMacroBeginDefinition = 250;
constexpr uint16_t kMacroEndDefinition = 251;
constexpr uint16_t kMacroTitle = 252;

// The code of a collected name (NUL-terminated, at most 20 characters,
// room for 21 bytes): upper-cased in place, and for WAIT its first two
// bytes receive the operand word (seconds + 256). 0 for a name that is
// not recognised.
uint16_t parse_macro_key_name(char* name);

// Loads the file (from the data directory of the run settings, else the
// current directory) into the macro table, which it empties first, and
// appends the built-in DATE, TIME and REP entries when the file was found.
// A sequence that plays from outside the table plays on. A file that is
// not a plain file, or is larger than kMacroFileMaxBytes, is not read: the
// message row and standard error say so.
void load_macro_file(const char* file_name);

// The loader's work on a file's text (as text mode reads it); true when
// the text was taken. Exposed for the tests and the fuzz target.
void load_macro_text(const char* text, size_t length);
