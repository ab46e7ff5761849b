// Keyboard input with keystroke macros: key_available and get_key, the
// only way programs read keys, with the macro table (50 entries) and the
// playback state (nine nested levels, pauses, timed waits, the built-in
// DATE, TIME and REP texts, Ctrl-End to cancel).
#pragma once

#include <cstdint>

constexpr int kMacroEntries = 50;
constexpr int kPlaybackStack = 10;   // entry 0 unused: nine levels

// Control codes inside a sequence.
constexpr uint16_t kMacroChar = 245;
constexpr uint16_t kMacroWait = 246;
constexpr uint16_t kMacroRep = 247;
constexpr uint16_t kMacroTime = 248;
constexpr uint16_t kMacroDate = 249;
constexpr uint16_t kMacroVfld = 253;
constexpr uint16_t kMacroVfldEnd = 254;

// Room of the built-in sequences (codes, without the terminator).
constexpr int kDateTextCodes = 11;
constexpr int kTimeTextCodes = 6;
constexpr int kRepTextCodes = 4;

struct MacroEntry {
    uint16_t trigger_key = 0;       // 0: empty entry
    uint16_t* sequence = nullptr;   // zero-terminated, owned by the table
    uint16_t room = 0;              // codes the sequence holds before its terminator
};

struct MacroTable {
    MacroEntry entries[kMacroEntries];
};

struct MacroPlayback {
    const uint16_t* stack[kPlaybackStack] = {};
    int depth = 0;
    bool playing = false;
    bool pausing = false;
    bool one_key = false;
    bool waiting = false;
    int wait_hour = 0;      // the time of day the wait ends, for display
    int wait_minute = 0;
    int wait_second = 0;
    int64_t wait_until_ms = 0;   // the monotonic instant it ends
};

MacroTable& macro_table();
MacroPlayback& macro_playback();

// Nonzero when get_key can return without waiting for the keyboard.
int16_t key_available();
// The next key, from the playing sequence or the keyboard.
uint16_t get_key();
// Takes the key waiting at the keyboard when it is `key` (any other stays
// waiting) and returns true; false when no such key waits or a sequence
// plays.
bool take_waiting_key_if(uint16_t key);

// Frees every sequence and empties the table; stops playback.
void clear_macro_table();
// Frees every sequence and empties the table; a sequence that plays from
// outside the table (compdesk's pending macro) plays on.
void free_macro_entries();
// Stores an entry after the last used one; copies the codes up to their
// terminator. Returns 0, or 1 when the table is full or memory ran out.
int add_macro_entry(uint16_t trigger_key, const uint16_t* codes);
// The built-in DATE, TIME and REP entries (all-zero sequences with room
// for their texts), placed after the entries loaded so far.
int add_builtin_macro_entries();
// Starts playing a sequence that the caller keeps (compdesk's pending
// macro text): level 1, playing.
void start_macro_playback(const uint16_t* sequence);
// Ends all playback (as Ctrl-End does).
void cancel_macro_playback();
