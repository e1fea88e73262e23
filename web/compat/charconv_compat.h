// Floating-point std::to_chars and std::from_chars where the C++ library lacks them (the
// browser build's libc++ 13; web/compat/charconv puts these under the standard names):
// the shortest text that reads back as the same number (fixed or scientific, whichever is
// shorter, a whole number in fixed written exactly), and reading the general format (no
// sign but '-', no blanks before it). Include <charconv> first.
#pragma once
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace galardex_compat {

// The shortest digits of v (positive, finite) that read back as v at its own precision
// (17 digits at most for a double, 9 for a float), and the exponent of the first digit.
template <typename T>
int shortestDigits(T v, char* digits, int& exponent) {
    constexpr int kMost = sizeof(T) == sizeof(float) ? 9 : 17;
    char buf[40];
    for (int precision = 1; precision <= kMost; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(v));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                                  : static_cast<T>(std::strtod(buf, nullptr));
        if (precision == kMost || back == v) break;
    }
    int n = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
    exponent = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0') --n;
    digits[n] = '\0';
    return n;
}

inline std::to_chars_result put(char* first, char* last, const char* text, std::size_t n) {
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc{}};
}

template <typename T>
std::to_chars_result shortest(char* first, char* last, T v) {
    if (std::isnan(v)) return put(first, last, std::signbit(v) ? "-nan" : "nan", std::signbit(v) ? 4 : 3);
    if (std::isinf(v)) return put(first, last, v < 0 ? "-inf" : "inf", v < 0 ? 4 : 3);
    char out[400];
    std::size_t at = 0;
    if (std::signbit(v)) out[at++] = '-';
    if (v == 0) {
        out[at++] = '0';
        return put(first, last, out, at);
    }
    char digits[24];
    int exponent = 0;
    const int n = shortestDigits(std::fabs(v), digits, exponent);
    // Scientific: d[.ddd]e±XX, at least two exponent digits.
    char sci[40];
    std::size_t s = 0;
    sci[s++] = digits[0];
    if (n > 1) {
        sci[s++] = '.';
        for (int i = 1; i < n; ++i) sci[s++] = digits[i];
    }
    s += static_cast<std::size_t>(
        std::snprintf(sci + s, sizeof sci - s, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent)));
    // Fixed: the digits with the point placed; a whole number is written exactly.
    char fixed[400];
    std::size_t f = 0;
    if (exponent >= n - 1) {
        f = static_cast<std::size_t>(std::snprintf(fixed, sizeof fixed, "%.0f", std::fabs(static_cast<double>(v))));
    } else if (exponent >= 0) {
        for (int i = 0; i < n; ++i) {
            if (i == exponent + 1) fixed[f++] = '.';
            fixed[f++] = digits[i];
        }
    } else {
        fixed[f++] = '0';
        fixed[f++] = '.';
        for (int i = -1; i > exponent; --i) fixed[f++] = '0';
        for (int i = 0; i < n; ++i) fixed[f++] = digits[i];
    }
    const char* pick = f <= s ? fixed : sci;
    const std::size_t len = f <= s ? f : s;
    std::memcpy(out + at, pick, len);
    return put(first, last, out, at + len);
}

inline std::from_chars_result readDouble(const char* first, const char* last, double& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* digitsAt = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    bool any = p != digitsAt;
    if (p != last && *p == '.') {
        ++p;
        const char* frac = p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        any = any || p != frac;
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        const char* expDigits = e;
        while (e != last && *e >= '0' && *e <= '9') ++e;
        if (e != expDigits) p = e;
    }
    const std::string text(first, p);  // strtod reads up to a terminating zero
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc{}};
}

inline std::from_chars_result readFloat(const char* first, const char* last, float& value) {
    double v = 0;
    const std::from_chars_result r = readDouble(first, last, v);
    if (r.ec == std::errc{}) {
        if (std::fabs(v) > 3.4028234663852886e38) return {r.ptr, std::errc::result_out_of_range};
        value = static_cast<float>(v);
    }
    return r;
}

}  // namespace galardex_compat
