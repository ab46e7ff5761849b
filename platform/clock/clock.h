// The screen kit's clock: the current date-and-time record, the BIOS tick
// count derived from the time of day, and the monotonic clock that every
// wait is measured on. Tests may replace both time sources.
#pragma once

#include <cstdint>

struct KitDateTime {
    int year = 0;
    int month = 0;      // 1..12
    int day = 0;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;
    int second = 0;
    int weekday = 0;    // 0 Sunday .. 6 Saturday
    char weekday_name[10] = {};   // "Sunday" ..
    char time_text[11] = {};      // " 1:05:09pm", the clock text
};

// The program's current date-and-time record, as last refreshed.
KitDateTime& current_date_time();
// Reads the time of day into the record and returns it.
KitDateTime& refresh_date_time();
// The clock text of a time: hour on a 12-hour clock padded to 2, ':',
// minutes, ':', seconds and "am"/"pm" (10 characters).
void format_clock_text(int hour, int minute, int second, char out[11]);

// Seconds since midnight, local time.
int32_t seconds_of_day();
// The BIOS tick count since midnight (18.2 ticks a second).
uint32_t bios_tick_count();

// Milliseconds on a clock that never goes back and ignores midnight.
int64_t monotonic_ms();
// Sleeps on the monotonic clock (a replaced clock is advanced instead).
void sleep_ms(int64_t ms);

// Runs before the program sleeps (sleep_ms, or a wait for the terminal).
using IdleHook = void (*)();
// Answers the hook it replaces, for a caller who puts it back.
IdleHook set_idle_hook(IdleHook hook);
void before_idle();

// Test hooks: a replacement for the time of day (local broken-down time
// is computed from the seconds it returns, since the epoch) and for the
// monotonic clock. nullptr puts the real one back. The time of day is the
// one clock every date of the system is read from ("today" included).
using EpochSource = int64_t (*)();
using MonotonicSource = int64_t (*)();
void set_epoch_source(EpochSource source);
void set_monotonic_source(MonotonicSource source, void (*sleeper)(int64_t ms) = nullptr);

// Epoch seconds of a local date and time.
int64_t local_epoch(int year, int month, int day, int hour, int minute, int second);
// Stops the time of day at a local moment (noon unless given), until
// set_epoch_source(nullptr) or another replacement.
void fix_time_of_day(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
