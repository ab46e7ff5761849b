// Epoch seconds of a local date and time, for tests that replace the
// clock's time source with a fixed moment.
#pragma once

#include <cstdint>
#include <ctime>

inline int64_t local_epoch(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}
