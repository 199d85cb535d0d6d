// Floating-point std::to_chars and std::from_chars as the game uses them. Built twice by
// scripts/test-web: against the desktop's C++ library (which holds the table to the standard)
// and for the web player, whose library lacks them and gets them from the web build's own
// header. A plain program: it prints every case that differs and exits 1.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Each case converts one number to text or one text to a number and compares the outcome with a
// written expectation. Writes and Reads print a mismatch and add to this shared count instead of
// stopping, so one run shows all the differences, and main turns the count into the exit status.
int failures = 0;

template <class T> void Writes(T value, const std::string& expected) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string is built from the range up to `end`.
    const std::string got = error == std::errc() ? std::string(buffer, end) : "<error>";
    if (got != expected) {
        std::printf("to_chars(%.17g): \"%s\", expected \"%s\"\n", double(value), got.c_str(),
                    expected.c_str());
        ++failures;
    }
}

struct Read {
    const char* text;
    std::chars_format format;
    std::errc error;
    // Compared only when the read succeeds; in rows that expect an error this number has no
    // effect.
    int used;     // characters taken
    double value; // when read
};

void Reads(const Read& c) {
    // from_chars leaves its output untouched on failure, so finding this number unchanged
    // afterwards proves that nothing was written.
    double value = -12345;
    const char* end = c.text + std::char_traits<char>::length(c.text);
    auto [ptr, error] = std::from_chars(c.text, end, value, c.format);
    const int used = int(ptr - c.text);
    // Infinity needs exact comparison, because infinity minus infinity is NaN and would fail the
    // tolerance test. Other values may differ by a relative 1e-12, which for 1e5 is 1e-7; an
    // expected 0 would have to match exactly.
    const bool valueOk = error != std::errc() ? value == -12345
                         : std::isinf(c.value)
                             ? value == c.value
                             : std::fabs(value - c.value) <= 1e-12 * std::fabs(c.value);
    if (error != c.error || (error == std::errc() && used != c.used) || !valueOk) {
        std::printf("from_chars(\"%s\", format %d): error %d, used %d, value %.17g\n", c.text,
                    int(c.format), int(error), used, value);
        ++failures;
    }
}

} // namespace

int main() {
    // The `f` suffix selects the float overload, which gives the shortest text that reads back as
    // the same float: 2/3 needs seven digits here, while 1/3 as a double needs sixteen.
    Writes(0.1f, "0.1");
    Writes(1.5f, "1.5");
    Writes(-0.25f, "-0.25");
    Writes(100.0f, "100");
    Writes(123456.0f, "123456");
    Writes(0.001f, "0.001");
    Writes(1e-7f, "1e-07");
    Writes(1e10f, "1e+10");
    Writes(3.4028235e38f, "3.4028235e+38");
    Writes(0.0f, "0");
    Writes(2.0f / 3.0f, "0.6666667");
    Writes(0.1, "0.1");
    Writes(1e21, "1e+21");
    Writes(1.0 / 3.0, "0.3333333333333333");
    Writes(-1234.5, "-1234.5");

    const auto general = std::chars_format::general, fixed = std::chars_format::fixed,
               scientific = std::chars_format::scientific, hex = std::chars_format::hex;
    // Parsing stops at the first character that does not fit: "1e5" read as fixed takes one
    // character and gives 1, and "1e" falls back to 1 because no exponent digits follow. Hex input
    // has no 0x prefix, and its `p` exponent is a power of two, so "1p4" is 1 * 16.
    const Read reads[] = {
        {"1.5", general, std::errc(), 3, 1.5},
        {"-0.25x", general, std::errc(), 5, -0.25},
        {".5", general, std::errc(), 2, 0.5},
        {"1e5", general, std::errc(), 3, 1e5},
        {"1e5", fixed, std::errc(), 1, 1},
        {"1.5", scientific, std::errc::invalid_argument, 0, 0},
        {"2E-2", scientific, std::errc(), 4, 0.02},
        {"1e", general, std::errc(), 1, 1},
        {"1e+", general, std::errc(), 1, 1},
        {"inf", general, std::errc(), 3, std::numeric_limits<double>::infinity()},
        {"-Infinity", general, std::errc(), 9, -std::numeric_limits<double>::infinity()},
        {"1p4", hex, std::errc(), 3, 16},
        {"ff", hex, std::errc(), 2, 255},
        {"1e400", general, std::errc::result_out_of_range, 5, 0},
        {"+1", general, std::errc::invalid_argument, 0, 0},
        {" 1", general, std::errc::invalid_argument, 0, 0},
        {"-", general, std::errc::invalid_argument, 0, 0},
        {".", general, std::errc::invalid_argument, 0, 0},
        {"abc", general, std::errc::invalid_argument, 0, 0},
    };
    for (const Read& c : reads)
        Reads(c);
    if (failures)
        std::printf("%d cases differ\n", failures);
    return failures ? 1 : 0;
}
