// Date, phone and number display forms. A number that does not fit its
// width shows as stars: the text is never cut and never overruns.
#include "lib/dates/display_formats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lib/settings/national_style.h"

namespace {

constexpr char kNumberChars[] = "-+0123456789.";
constexpr int kMaxKeptChars = 39;
constexpr int kFastDecimals = 9;
constexpr uint64_t kPowersOfTen[kFastDecimals + 1] = {1,         10,         100,         1000,         10000,
                                                      100000,    1000000,    10000000,    100000000,    1000000000};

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

int fixed_point_text(double value, int decimals, char* out, size_t size) {
    // Exact for |value| < 2^31 and up to nine decimals: the double is
    // m * 2^-s, so value * 10^d is (m * 10^d) >> s, rounded half to even on
    // the bits shifted out, as printf rounds. Anything else goes to printf.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const int shift = biased == 0 ? 1074 : 1075 - biased;
    if (decimals < 0 || decimals > kFastDecimals || biased == 0x7ff || shift <= 0 || !(std::fabs(value) < 2147483648.0) ||
        size < 24)
        return std::snprintf(out, size, "%.*f", decimals < 0 ? 0 : decimals, value);

    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[decimals];
    uint64_t q = 0;
    if (shift < 128) {
        q = static_cast<uint64_t>(scaled >> shift);
        const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    // else scaled < 2^83 is below half of 2^shift: rounds to 0.

    // The digits from the last, the point before the last `decimals` of
    // them, and always one whole digit.
    char reversed[24];
    int n = 0;
    int i = 0;
    do {
        reversed[n++] = static_cast<char>('0' + q % 10);
        q /= 10;
        if (++i == decimals) reversed[n++] = '.';
    } while (q != 0 || i <= decimals);
    char* p = out;
    if (bits >> 63) *p++ = '-';
    while (n > 0) *p++ = reversed[--n];
    *p = '\0';
    return static_cast<int>(p - out);
}

const char* format_number(int digits, int decimals, double value) {
    static char shown[kMaxNumberWidth + 1];
    const int w = number_width(digits, decimals);
    std::memset(shown, '*', w);
    shown[w] = '\0';
    if (decimals < 0) decimals = 0;
    // Every finite value is shown when its text fits: a double's whole
    // range, not only what a 32-bit number holds.
    if (!std::isfinite(value) || decimals >= w || std::fabs(value) >= 1e24) return shown;

    char plain[64];
    if (fixed_point_text(value, decimals, plain, sizeof plain) > w) return shown;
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
