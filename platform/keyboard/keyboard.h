// The BIOS keyboard: the raw key read (waits, returns the 16-bit code),
// the status test, a wait with timeout for idle loops, and the break
// signal. Keys come from the key script (PELLMARK_KEYS), from the terminal,
// or from nowhere (headless); a read with nothing left ends the program
// with "key script ended" and exit code 66.
// Breaks (platform/console/console.h) are dispatched here, whenever
// the program tests the keyboard or reads a key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/console.h"

constexpr int kKeyScriptEndedExit = 66;

// Waits for a key and returns it. Draws the screen and appends a screen
// dump first.
uint16_t bios_read_key();
// A key can be read without waiting.
bool bios_key_ready();
// The key the next read would return, left waiting; false when none is.
bool bios_peek_key(uint16_t* key);
// Waits up to timeout_ms for a key; true when one is ready. Returns at
// once when no key can ever come (see keyboard_exhausted).
bool bios_wait_key(int timeout_ms);
// No key will ever come: the key script is used up, or headless.
bool keyboard_exhausted();
// The program runs with no terminal and no key script (from cron, say):
// nobody can answer, so what it shows goes to standard error as well.
bool keyboard_unattended();
// Writes "key script ended" to standard error and exits with 66.
[[noreturn]] void end_of_key_script();

// Runs the break handler for a pending break and for each "Break" at the
// head of the key script.
void dispatch_pending_break();

// Tests: keys come from this script text from now on (headless console).
// Returns false and leaves no keys when the script does not parse.
bool keyboard_use_script(std::string_view script_text);
// Tests: no terminal and no key script from now on, as under cron.
void keyboard_use_none();
// Keys left in the script, or -1 when keys come from the terminal.
int keyboard_keys_left();
