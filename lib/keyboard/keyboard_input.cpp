// Macro playback between the keyboard and every caller. get_key is one
// loop: "start over" in the design is a new turn of it. Waits are measured
// on the monotonic clock, so they end when their time is reached or
// passed, midnight or not. Once a played code has started a macro (macros
// that play macros, as a definition that plays itself does), Esc typed
// meanwhile stops the playback, also in a wait; and macros that start
// macros over and over without a key typed in between are stopped with a
// message: a sequence that ends in its own trigger would otherwise start
// again for ever without a level to count. (Keys typed ahead of a plain
// sequence wait for it, as a key script's do.)
#include "lib/keyboard/keyboard_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"

namespace {

MacroTable g_table;
MacroPlayback g_playback;

constexpr int kDeepestLevel = kPlaybackStack - 1;
// Sequences started by played codes since the last key typed at the
// keyboard; beyond this a macro is taken to play itself.
constexpr int kMostPlayedStarts = 255;
constexpr int64_t kWaitSliceMs = 50;
int g_played_starts = 0;

void stop_endless_macro() {
    static constexpr char kText[] = "A keystroke macro plays itself over and over: it was stopped";
    cancel_macro_playback();
    g_played_starts = 0;
    // The message row may hold key labels: blank it so none shows after the text.
    clear_area(22, 2, 22, 77);
    write_text_at(22, 2, run_settings().error_colour, kText, 0);
    tell_on_stderr(kText);
}

// Esc waiting at the keyboard while macros play macros: taken, and the
// playback ends.
bool esc_stops_playback() {
    if (g_played_starts == 0) return false;
    uint16_t waiting = 0;
    if (!bios_peek_key(&waiting) || waiting != keys::kEsc) return false;
    bios_read_key();
    cancel_macro_playback();
    return true;
}

void close_level() {
    MacroPlayback& p = g_playback;
    p.stack[p.depth] = nullptr;
    if (p.depth > 0) --p.depth;
    if (p.depth == 0) {
        p.playing = false;
        p.pausing = false;
        p.one_key = false;
        p.waiting = false;
    }
}

void write_text_codes(uint16_t trigger, const char* text) {
    size_t n = std::strlen(text);
    for (MacroEntry& e : g_table.entries) {
        if (e.trigger_key != trigger || e.sequence == nullptr || e.room < n) continue;
        for (size_t i = 0; i < n; ++i) e.sequence[i] = static_cast<unsigned char>(text[i]);
    }
}

void refresh_date_and_time_texts() {
    const KitDateTime& now = refresh_date_time();
    char text[32];
    std::snprintf(text, sizeof text, " %02d/%02d/%04d", now.month % 100, now.day % 100, now.year % 10000);
    write_text_codes(kMacroDate, text);
    std::snprintf(text, sizeof text, " %02d:%02d", now.hour % 100, now.minute % 100);
    write_text_codes(kMacroTime, text);
}

void refresh_rep_text() {
    char text[8];
    std::snprintf(text, sizeof text, " %3.3s", run_settings().user_code);
    write_text_codes(kMacroRep, text);
}

// The entry that plays for a key, emptying matching entries that lost
// their sequence on the way.
MacroEntry* find_entry(uint16_t key) {
    for (MacroEntry& e : g_table.entries) {
        if (e.trigger_key == 0) break;
        if (e.trigger_key != key) continue;
        if (e.sequence) return &e;
        e.trigger_key = 0;
    }
    return nullptr;
}

// A WAIT code at the current position starts the timed wait.
void start_wait_if_due() {
    MacroPlayback& p = g_playback;
    if (!p.playing || p.waiting || p.pausing) return;
    const uint16_t*& pos = p.stack[p.depth];
    if (pos == nullptr || (*pos & 0xFF) != kMacroWait) return;
    ++pos;
    int operand = *pos;
    if (operand != 0) ++pos;   // never past the terminator
    int seconds = operand - 256;
    if (seconds < 0) seconds = 0;
    p.waiting = true;
    p.wait_until_ms = monotonic_ms() + static_cast<int64_t>(seconds) * 1000;
    int32_t end = (seconds_of_day() + seconds) % 86400;
    p.wait_hour = end / 3600;
    p.wait_minute = end / 60 % 60;
    p.wait_second = end % 60;
}

bool wait_over() {
    MacroPlayback& p = g_playback;
    if (!p.waiting) return true;
    if (monotonic_ms() < p.wait_until_ms) return false;
    p.waiting = false;
    return true;
}

}  // namespace

MacroTable& macro_table() { return g_table; }
MacroPlayback& macro_playback() { return g_playback; }

void cancel_macro_playback() { g_playback = MacroPlayback(); }

int16_t key_available() {
    MacroPlayback& p = g_playback;
    if (!p.playing) return bios_key_ready() ? 1 : 0;
    start_wait_if_due();
    return wait_over() ? 1 : 0;
}

bool take_waiting_key_if(uint16_t key) {
    uint16_t waiting = 0;
    if (g_playback.playing || !bios_peek_key(&waiting) || waiting != key) return false;
    get_key();
    return true;
}

uint16_t get_key() {
    MacroPlayback& p = g_playback;
    for (;;) {
        if (p.depth == 0) std::fill(std::begin(p.stack), std::end(p.stack), nullptr);
        uint16_t key = 0;
        bool played = false;   // the key came from a sequence, not the keyboard
        if (p.pausing) {
            key = bios_read_key();
            g_played_starts = 0;
            if (key == keys::kCtrlEnd) {
                cancel_macro_playback();
                continue;
            }
            console_tone(262, 1);
            if (p.one_key) {
                p.one_key = false;
                p.pausing = false;
                return key;
            }
            if (key != keys::kEnter) return key;
            p.pausing = false;
        }
        if (p.playing) {
            if (esc_stops_playback()) continue;
            // A caller that reads without polling still gets the wait.
            start_wait_if_due();
            bool stopped = false;
            while (!stopped && !wait_over()) {
                sleep_ms(std::min(kWaitSliceMs, p.wait_until_ms - monotonic_ms()));
                stopped = esc_stops_playback();
            }
            if (stopped) continue;
            const uint16_t*& pos = p.stack[p.depth];
            if (pos == nullptr || *pos == 0) {   // nothing left at this level
                close_level();
                continue;
            }
            key = *pos++;
            played = true;
            unsigned low = key & 0xFF;
            if (low == kMacroVfld || low == kMacroChar) {
                p.pausing = true;
                p.one_key = low == kMacroChar;
                continue;
            }
            if (*pos == 0) close_level();
            if (low == kMacroVfldEnd) continue;
        } else {
            key = bios_read_key();
            g_played_starts = 0;
        }
        if (key == kMacroDate || key == kMacroTime) refresh_date_and_time_texts();
        if (key == kMacroRep) refresh_rep_text();
        if (key == keys::kCtrlEnd) {
            cancel_macro_playback();
            continue;
        }
        MacroEntry* entry = find_entry(key);
        if (entry == nullptr) return key;
        if (p.depth >= kDeepestLevel) return key;   // no tenth level: the key stays a key
        if (played && ++g_played_starts > kMostPlayedStarts) {
            stop_endless_macro();
            continue;
        }
        p.playing = true;
        ++p.depth;
        p.stack[p.depth] = entry->sequence;
    }
}

void free_macro_entries() {
    for (MacroEntry& e : g_table.entries) {
        std::free(e.sequence);
        e = MacroEntry();
    }
}

void clear_macro_table() {
    free_macro_entries();
    cancel_macro_playback();
}

namespace {

int store_entry(uint16_t trigger_key, const uint16_t* codes, size_t room) {
    for (MacroEntry& e : g_table.entries) {
        if (e.trigger_key != 0) continue;
        auto* seq = static_cast<uint16_t*>(std::calloc(room + 1, sizeof(uint16_t)));
        if (seq == nullptr) return 1;
        if (codes) std::memcpy(seq, codes, room * sizeof(uint16_t));
        e.trigger_key = trigger_key;
        e.sequence = seq;
        e.room = static_cast<uint16_t>(room);
        return 0;
    }
    return 1;
}

}  // namespace

int add_macro_entry(uint16_t trigger_key, const uint16_t* codes) {
    if (trigger_key == 0) return 1;
    size_t n = 0;
    while (codes && codes[n] != 0) ++n;
    return store_entry(trigger_key, codes, n);
}

int add_builtin_macro_entries() {
    if (store_entry(kMacroDate, nullptr, kDateTextCodes) != 0) return 1;
    if (store_entry(kMacroTime, nullptr, kTimeTextCodes) != 0) return 1;
    return store_entry(kMacroRep, nullptr, kRepTextCodes);
}

void start_macro_playback(const uint16_t* sequence) {
    MacroPlayback& p = g_playback;
    cancel_macro_playback();
    if (sequence == nullptr || *sequence == 0) return;
    p.stack[1] = sequence;
    p.depth = 1;
    p.playing = true;
}
