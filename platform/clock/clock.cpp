// The screen kit's clock: time of day from the system clock (tests fix it
// with a replaced source, or faketime for a whole program), waits on
// CLOCK_MONOTONIC.
#include "platform/clock/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

KitDateTime g_now;
EpochSource g_epoch = nullptr;
MonotonicSource g_monotonic = nullptr;
void (*g_sleeper)(int64_t) = nullptr;
IdleHook g_idle = nullptr;
// The second the record was last filled from: within it the record holds
// already what a new reading would put there (a report refreshes the
// clock for every record it prints).
std::time_t g_filled_at = -1;
EpochSource g_filled_from = nullptr;
// The moment a fixed time of day stands at.
int64_t g_fixed_epoch = 0;

const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

std::time_t epoch_now() { return g_epoch ? static_cast<std::time_t>(g_epoch()) : std::time(nullptr); }

std::tm local_time(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::tm local_now() { return local_time(epoch_now()); }

int64_t fixed_epoch() { return g_fixed_epoch; }

}  // namespace

KitDateTime& current_date_time() { return g_now; }

KitDateTime& refresh_date_time() {
    const std::time_t t = epoch_now();
    if (t == g_filled_at && g_epoch == g_filled_from) return g_now;
    g_filled_at = t;
    g_filled_from = g_epoch;
    std::tm tm = local_time(t);
    g_now.year = tm.tm_year + 1900;
    g_now.month = tm.tm_mon + 1;
    g_now.day = tm.tm_mday;
    g_now.hour = tm.tm_hour;
    g_now.minute = tm.tm_min;
    g_now.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    g_now.weekday = tm.tm_wday;
    std::snprintf(g_now.weekday_name, sizeof g_now.weekday_name, "%s", kWeekdayNames[tm.tm_wday % 7]);
    format_clock_text(g_now.hour, g_now.minute, g_now.second, g_now.time_text);
    return g_now;
}

void format_clock_text(int hour, int minute, int second, char out[11]) {
    int h12 = ((hour % 24) + 24) % 12;
    if (h12 == 0) h12 = 12;
    unsigned m = static_cast<unsigned>(minute) % 60, s = static_cast<unsigned>(second) % 60;
    char text[24];
    std::snprintf(text, sizeof text, "%2d:%02u:%02u%s", h12, m, s, hour < 12 ? "am" : "pm");
    std::memcpy(out, text, 10);
    out[10] = 0;
}

int32_t seconds_of_day() {
    std::tm tm = local_now();
    return tm.tm_hour * 3600 + tm.tm_min * 60 + (tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

uint32_t bios_tick_count() {
    return static_cast<uint32_t>(static_cast<int64_t>(seconds_of_day()) * 182 / 10);
}

int64_t monotonic_ms() {
    if (g_monotonic) return g_monotonic();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

IdleHook set_idle_hook(IdleHook hook) {
    const IdleHook before = g_idle;
    g_idle = hook;
    return before;
}

void before_idle() {
    if (g_idle) g_idle();
}

void sleep_ms(int64_t ms) {
    if (ms <= 0) return;
    before_idle();
    if (g_sleeper) {
        g_sleeper(ms);
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void set_epoch_source(EpochSource source) { g_epoch = source; }

void set_monotonic_source(MonotonicSource source, void (*sleeper)(int64_t)) {
    g_monotonic = source;
    g_sleeper = sleeper;
}

int64_t local_epoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

void fix_time_of_day(int year, int month, int day, int hour, int minute, int second) {
    g_fixed_epoch = local_epoch(year, month, day, hour, minute, second);
    // The record is filled again even within the second it was last filled.
    g_filled_at = -1;
    set_epoch_source(fixed_epoch);
}
