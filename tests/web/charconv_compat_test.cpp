// The browser build's floating-point to_chars and from_chars (web/compat), against the
// desktop library's: the same text for every number, and the same reading of texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "web/compat/charconv_compat.h"

namespace {

template <typename T>
std::string ours(T v) {
    // 64 characters leave ample room: the longest shortest form of a double takes 24, as in
    // -2.2250738585072014e-308.
    char buf[64];
    const auto r = galardex_compat::shortest(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : "error";
}

template <typename T>
std::string theirs(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : "error";
}

TEST(CharconvCompat, WritesWhatTheDesktopLibraryWrites) {
    const double table[] = {0.0, 1.0, 100.0, 0.1, 1e15, 1e16, 1e17, 1e21, 1e22, 123456789.0, 1e-5, 1e-4, 0.001,
                            1.5e300, 5e-324, 2.2250738585072014e-308, 12345678901234567890.0, 2.0 / 3, 48000.0,
                            44100.5, 3.14159, 0.3, std::numeric_limits<double>::max()};
    for (double v : table) {
        EXPECT_EQ(ours(v), theirs(v));
        // The negated pass also covers minus zero, which must keep its sign in the text.
        EXPECT_EQ(ours(-v), theirs(-v));
        EXPECT_EQ(ours(static_cast<float>(v)), theirs(static_cast<float>(v))) << v;
    }
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits spread over the whole range of exponents, tiny and huge, which the ratios
        // below do not reach. Bit patterns that are infinite or not a number are skipped.
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) {
            ASSERT_EQ(ours(d), theirs(d));
        }
        const double ratio = static_cast<double>(rng() % 1000000) / static_cast<double>(1 + rng() % 1000);
        ASSERT_EQ(ours(ratio), theirs(ratio));
        const auto fbits = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (std::isfinite(f)) {
            ASSERT_EQ(ours(f), theirs(f));
        }
    }
}

// The text 3.25 needs four characters, one more than the buffer holds.
TEST(CharconvCompat, TooSmallABufferSaysSo) {
    char buf[3];
    EXPECT_EQ(galardex_compat::shortest(buf, buf + sizeof buf, 3.25).ec, std::errc::value_too_large);
}

TEST(CharconvCompat, ReadsWhatTheDesktopLibraryReads) {
    const char* texts[] = {"0", "-0", "1", "3.25", "-3.25e-3", "1e308", "1e309", "1E5", ".5", "5.", "12abc",
                           "1e", "1e+", "-", "", "+1", " 1", "abc", "0x1p3", "2.5e+02x"};
    for (const char* text : texts) {
        const char* end = text + std::strlen(text);
        // Both start from the same value, but the results are compared only where the desktop
        // library reports success.
        double a = -7, b = -7;
        const auto ra = galardex_compat::readDouble(text, end, a);
        const auto rb = std::from_chars(text, end, b);
        EXPECT_EQ(ra.ec, rb.ec) << text;
        // The end pointers show how much was read: 12abc must stop after the 2, and 1e+ after the
        // 1.
        EXPECT_EQ(ra.ptr, rb.ptr) << text;
        if (rb.ec == std::errc{}) {
            EXPECT_EQ(a, b) << text;
        }
    }
    // 1e39 fits a double but lies above the largest float, about 3.4e38.
    float f = 0;
    const char* big = "1e39";
    EXPECT_EQ(galardex_compat::readFloat(big, big + 4, f).ec, std::errc::result_out_of_range);
}

}  // namespace
