// Date, phone and number display forms. A number that does not fit its
// width shows as stars: the text is never cut and never overruns.
#include "lib/dates/display_formats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib/settings/national_style.h"

namespace {

constexpr char kNumberChars[] = "-+0123456789.";
constexpr int kMaxKeptChars = 39;
constexpr double kLargestShown = 2147483647.0;

}  // namespace

const char* format_date(const char* date) {
    static char shown[16];
    const char* first = eurodate_set() ? date + 6 : date + 4;
    const char* second = eurodate_set() ? date + 4 : date + 6;
    std::snprintf(shown, sizeof shown, "%2.2s/%2.2s/%4.4s", first, second, date);
    return shown;
}

const char* format_phone(const char* phone) {
    static char shown[24];
    if (europhon_set()) std::snprintf(shown, sizeof shown, "%-20.20s", phone);
    else std::snprintf(shown, sizeof shown, "(%3.3s) %3.3s-%4.4s", phone, phone + 3, phone + 6);
    return shown;
}

int number_width(int digits, int decimals) {
    if (digits < 0) digits = 0;
    if (decimals < 0) decimals = 0;
    int w = (decimals > 0 ? 1 : 0) + (digits - 1) / 3 + decimals + digits + 1;
    return w > kMaxNumberWidth ? kMaxNumberWidth : w;
}

const char* format_number(int digits, int decimals, double value) {
    static char shown[kMaxNumberWidth + 1];
    const int w = number_width(digits, decimals);
    std::memset(shown, '*', w);
    shown[w] = '\0';
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value) || value > kLargestShown || value < -kLargestShown || decimals >= w) return shown;

    char plain[64];
    std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
    const char* digits_start = plain[0] == '-' ? plain + 1 : plain;
    const char* point = std::strchr(plain, '.');
    const size_t whole = point ? static_cast<size_t>(point - digits_start) : std::strlen(digits_start);

    // Sign, whole digits with a comma before every third from the right,
    // then the point and decimals as printed.
    char grouped[64];
    size_t n = 0;
    if (digits_start != plain) grouped[n++] = '-';
    for (size_t i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) grouped[n++] = ',';
        grouped[n++] = digits_start[i];
    }
    if (point) {
        size_t rest = std::strlen(point);
        std::memcpy(grouped + n, point, rest);
        n += rest;
    }
    if (n > static_cast<size_t>(w)) return shown;
    std::memset(shown, ' ', w - n);
    std::memcpy(shown + (w - n), grouped, n);
    return shown;
}

void keep_number_chars(char* text) {
    int kept = 0;
    char* out = text;
    for (const char* in = text; *in != '\0' && kept < kMaxKeptChars; ++in) {
        if (*in == ' ' && kept > 0) break;
        if (std::strchr(kNumberChars, *in) != nullptr) {
            *out++ = *in;
            ++kept;
        }
    }
    *out = '\0';
}
